// The token vault against a real Secret Service (run under with-secret-service.sh, which
// starts a private session bus and an unlocked gnome-keyring).
#include "vault/token_vault.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QJsonObject>

#include "bridge/command_registry.h"
#include "qstring_printer.h"
#include "vault/vault_codes.h"

using namespace kovani;

namespace {

const QString kOrigin = "http://localhost:3022";
// How long the keyring may take to answer on a cold, loaded machine; only a fault reaches it,
// since every wait ends at the answer.
constexpr int kAnswerBoundMs = 60000;

struct Outcome {
  bool completed = false;
  bool ok = false;
  QJsonValue value;
};

class VaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vault_ = std::make_unique<vault::TokenVault>(
        vault::TokenVault::Settings{"test.kovani.desktop", kOrigin, true});
    vault_->attach(registry_);
  }

  // Runs one command and waits for its answer on the event loop.
  Outcome call(const QString& name, const QJsonObject& args) {
    auto outcome = std::make_shared<Outcome>();
    registry_.dispatch(name, args,
                       std::make_shared<bridge::Reply>([outcome](bool ok, const QJsonValue& v) {
                         *outcome = {true, ok, v};
                       }));
    QElapsedTimer clock;
    clock.start();
    while (!outcome->completed && clock.elapsed() < kAnswerBoundMs) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    EXPECT_TRUE(outcome->completed) << name.toStdString() << " never answered";
    return *outcome;
  }

  bridge::CommandRegistry registry_;
  std::unique_ptr<vault::TokenVault> vault_;
};

QDBusMessage secretService(const QString& method, const QVariantList& arguments) {
  QDBusMessage message =
      QDBusMessage::createMethodCall("org.freedesktop.secrets", "/org/freedesktop/secrets",
                                     "org.freedesktop.Secret.Service", method);
  message.setArguments(arguments);
  return QDBusConnection::sessionBus().call(message, QDBus::Block, kAnswerBoundMs);
}

}  // namespace

TEST_F(VaultTest, SetGetClearRoundTrip) {
  const QString record = R"({"v":1,"token":"tök-en ✓ 123","userId":"42"})";
  EXPECT_EQ(call("token_clear", {{"origin", kOrigin}}).value, QJsonValue(QJsonValue::Null));
  EXPECT_EQ(call("token_get", {{"origin", kOrigin}}).value, QJsonValue(QJsonValue::Null));

  const Outcome set = call("token_set", {{"origin", kOrigin}, {"token", record}});
  EXPECT_TRUE(set.ok) << set.value.toString().toStdString();
  const Outcome got = call("token_get", {{"origin", kOrigin}});
  EXPECT_TRUE(got.ok);
  EXPECT_EQ(got.value, QJsonValue(record));

  EXPECT_TRUE(call("token_set", {{"origin", kOrigin}, {"token", "replaced"}}).ok);
  EXPECT_EQ(call("token_get", {{"origin", kOrigin}}).value, QJsonValue("replaced"));

  const Outcome cleared = call("token_clear", {{"origin", kOrigin}});
  EXPECT_TRUE(cleared.ok);
  EXPECT_EQ(cleared.value, QJsonValue(QJsonValue::Null));
  EXPECT_EQ(call("token_get", {{"origin", kOrigin}}).value, QJsonValue(QJsonValue::Null));
  // Clearing again, with nothing stored, still answers null.
  const Outcome again = call("token_clear", {{"origin", kOrigin}});
  EXPECT_TRUE(again.ok);
  EXPECT_EQ(again.value, QJsonValue(QJsonValue::Null));
}

TEST_F(VaultTest, ChecksRunInOrderBeforeTheStore) {
  struct Case {
    const char* command;
    QJsonObject args;
    const char* code;
  };
  const Case cases[] = {
      {"token_set", {{"origin", "https://elsewhere.example"}, {"token", ""}}, vault::kEmptyToken},
      {"token_set", {{"origin", kOrigin}, {"token", ""}}, vault::kEmptyToken},
      {"token_set", {{"origin", kOrigin + "/"}, {"token", "t"}}, vault::kInvalidOrigin},
      {"token_get", {{"origin", kOrigin + "/"}}, vault::kInvalidOrigin},
      {"token_get", {{"origin", "http://LOCALHOST:3022"}}, vault::kInvalidOrigin},
      {"token_clear", {{"origin", "http://localhost:3023"}}, vault::kInvalidOrigin},
  };
  for (const Case& c : cases) {
    const Outcome outcome = call(c.command, c.args);
    EXPECT_FALSE(outcome.ok) << c.command;
    EXPECT_EQ(outcome.value, QJsonValue(c.code))
        << c.command << " " << c.args.value("origin").toString().toStdString();
  }
}

TEST_F(VaultTest, ALockedKeyringIsNotReadAsNoSession) {
  ASSERT_TRUE(call("token_set", {{"origin", kOrigin}, {"token", "kept"}}).ok);
  const QDBusMessage locked =
      secretService("Lock", {QVariant::fromValue(QList<QDBusObjectPath>{
                                QDBusObjectPath("/org/freedesktop/secrets/aliases/default")})});
  ASSERT_NE(locked.type(), QDBusMessage::ErrorMessage) << locked.errorMessage().toStdString();

  for (const char* command : {"token_get", "token_clear"}) {
    const Outcome outcome = call(command, {{"origin", kOrigin}});
    EXPECT_FALSE(outcome.ok) << command;
    EXPECT_EQ(outcome.value, QJsonValue(vault::kKeychainUnavailable)) << command;
  }

  // The failed clear removed nothing: the credential is still there, among the locked items.
  qDBusRegisterMetaType<QMap<QString, QString>>();
  QMap<QString, QString> attributes{{"user", vault::credentialAccount(kOrigin)},
                                    {"server", "test.kovani.desktop"}};
  const QDBusMessage search = secretService("SearchItems", {QVariant::fromValue(attributes)});
  ASSERT_EQ(search.arguments().size(), 2) << search.errorMessage().toStdString();
  EXPECT_EQ(qdbus_cast<QList<QDBusObjectPath>>(search.arguments().at(0)).size(), 0);
  EXPECT_EQ(qdbus_cast<QList<QDBusObjectPath>>(search.arguments().at(1)).size(), 1);
}

TEST(VaultCodes, OriginShapeAndStoreErrors) {
  using vault::isServedOrigin;
  EXPECT_TRUE(isServedOrigin("https://kovani.example", "https://kovani.example", false));
  EXPECT_TRUE(isServedOrigin("https://desk.kovani.example:8443", "https://desk.kovani.example:8443",
                             false));
  EXPECT_TRUE(isServedOrigin("http://localhost:3022", "http://localhost:3022", true));
  EXPECT_FALSE(
      isServedOrigin("http://localhost:3022", "http://localhost:3022", false));  // not a dev build
  EXPECT_FALSE(isServedOrigin("https://Kovani.example", "https://Kovani.example", false));
  EXPECT_FALSE(
      isServedOrigin("https://kovani.example:123456", "https://kovani.example:123456", false));
  EXPECT_FALSE(isServedOrigin("https://", "https://", false));
  EXPECT_FALSE(isServedOrigin("https://kovani.example/", "https://kovani.example", false));
  EXPECT_FALSE(isServedOrigin("http://kovani.example", "http://kovani.example", true));

  EXPECT_EQ(vault::outcomeOf(QKeychain::NoBackendAvailable).error,
            std::optional<QString>("keychain_unavailable"));
  EXPECT_EQ(vault::outcomeOf(QKeychain::AccessDeniedByUser).error,
            std::optional<QString>("keychain_denied"));
  EXPECT_EQ(vault::outcomeOf(QKeychain::AccessDenied).error,
            std::optional<QString>("keychain_denied"));
  EXPECT_EQ(vault::outcomeOf(QKeychain::OtherError).error,
            std::optional<QString>("keychain_failed"));
  EXPECT_EQ(vault::outcomeOf(QKeychain::CouldNotDeleteEntry).error,
            std::optional<QString>("keychain_failed"));
  EXPECT_EQ(vault::outcomeOf(QKeychain::EntryNotFound).error, std::nullopt);
  EXPECT_EQ(vault::credentialAccount("https://kovani.example"),
            "kovani.session_token@https://kovani.example");
}
