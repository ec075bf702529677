// The Kovani desk host: one window showing the embedded interface, the host commands and the
// shell services the interface may call, and nothing else.
#include <QApplication>
#include <QDir>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include "app/app_service.h"
#include "app/termination_signals.h"
#include "assets/asset_store.h"
#include "bridge/bridge_script.h"
#include "bridge/command_registry.h"
#include "bridge/host_bridge.h"
#include "config/app_config.h"
#include "deeplink/deep_link.h"
#include "dialog/dialog_service.h"
#include "fs/fs_service.h"
#include "http/http_service.h"
#include "instance/single_instance.h"
#include "kv/kv_service.h"
#include "menu/menu_service.h"
#include "opener/opener_service.h"
#include "policy/content_policy.h"
#include "process/process_service.h"
#include "store/store_directory.h"
#include "store/store_files_service.h"
#include "vault/token_vault.h"
#include "window/desk_page.h"
#include "window/interface_scheme.h"
#include "window/main_window.h"
#include "window/menu_actions.h"
#include "window/window_service.h"

using namespace kovani;

namespace {

QUrl startPage() {
  if (config::kLoadsDevelopmentServer)
    return QUrl(QString::fromLatin1(config::kDevelopmentServer) + "/");
  return QUrl(
      QStringLiteral("%1://%2/index.html")
          .arg(QLatin1String(config::kInterfaceScheme), QLatin1String(config::kInterfaceHost)));
}

void injectScript(QWebEngineProfile& profile, const QString& name, const QString& source) {
  QWebEngineScript script;
  script.setName(name);
  script.setSourceCode(source);
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  profile.scripts()->insert(script);
}

}  // namespace

int main(int argc, char** argv) {
  window::registerInterfaceScheme();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(config::kProductName));
  QApplication::setApplicationVersion(QString::fromUtf8(config::kVersion));
  QGuiApplication::setDesktopFileName(QString::fromUtf8(config::kApplicationId));
  const QStringList arguments = QApplication::arguments().mid(1);

  // 1. Become the single running copy, or hand this launch to it and leave.
  instance::SingleInstance singleInstance;
  if (!singleInstance.becomePrimary(arguments, QDir::currentPath())) return 0;

  const QString serviceOrigin = QString::fromUtf8(config::kServiceOrigin);
  bridge::CommandRegistry registry;
  bridge::HostBridge hostBridge(registry);
  window::MainWindow mainWindow(hostBridge);  // shown in step 5

  // 2. Shell services, in this order.
  deeplink::DeepLinkService deepLinks(arguments, hostBridge);
  QObject::connect(&singleInstance, &instance::SingleInstance::secondLaunch, &mainWindow,
                   [&](const QStringList& launchArguments, const QString&) {
                     if (auto link = deeplink::deepLinkFromArguments(launchArguments))
                       deepLinks.open(*link);
                     mainWindow.bringForward();
                   });
  kv::KvService keyValues(store::storeDirectory());
  keyValues.attach(registry);
  process::ProcessService processes(singleInstance);
  processes.attach(registry);
  http::HttpService httpClient(serviceOrigin, hostBridge);
  httpClient.attach(registry);
  opener::OpenerService urlOpener(serviceOrigin);  // external links: see bootstrap.js
  urlOpener.attach(registry);
  fs::PickedPaths pickedPaths;
  dialog::DialogService dialogs(&mainWindow, pickedPaths);  // alert and confirm: see DeskPage
  dialogs.attach(registry);
  fs::FsService files(pickedPaths);
  files.attach(registry);
  deepLinks.attach(registry);
  // Signed updates attach here; until then the page has no updater operations.
  window::WindowService windowOperations(&mainWindow);
  windowOperations.attach(registry);
  menu::MenuService menus(&mainWindow, hostBridge, window::menuActionsFor(&mainWindow));
  menus.attach(registry);
  app::attachAppService(registry);

  // 3. Host commands: the session token vault and the desk store files.
  vault::TokenVault tokenVault(
      {QString::fromUtf8(config::kApplicationId), serviceOrigin, config::kDevelopmentBuild});
  tokenVault.attach(registry);
  store::StoreFilesService storeFiles(store::storeDirectory);
  storeFiles.attach(registry);

  // 4. Configuration and the embedded interface files.
  const policy::PolicyBuild build{serviceOrigin, config::kLoadsDevelopmentServer};
  const QString policyText = policy::contentPolicy(build);
  QWebEngineProfile profile;  // off the record: nothing of the writer's is cached on disk
  window::InterfaceSchemeHandler schemeHandler(assets::AssetStore::embedded(), policyText);
  profile.installUrlSchemeHandler(config::kInterfaceScheme, &schemeHandler);
  injectScript(profile, QStringLiteral("kovani-bridge"), bridge::bridgeBootstrapSource());
  if (config::kLoadsDevelopmentServer) {
    // The development server's pages cannot carry the policy themselves.
    injectScript(profile, QStringLiteral("kovani-dev-policy"),
                 QStringLiteral("(function(){var m=document.createElement('meta');"
                                "m.httpEquiv='Content-Security-Policy';m.content=%1;"
                                "document.documentElement.appendChild(m);})();")
                     .arg(QStringLiteral("'") + QString(policyText).replace("'", "\\'") + "'"));
  }

  // 5. Window `main` on the start page.
  const QUrl home = startPage();
  auto* page = new window::DeskPage(&profile, home, mainWindow.view());
  QWebChannel channel;
  channel.registerObject(QStringLiteral("kovaniBridge"), &hostBridge);
  page->setWebChannel(&channel, QWebEngineScript::MainWorld);
  QObject::connect(page, &QWebEnginePage::loadStarted, &hostBridge,
                   &bridge::HostBridge::resetListeners);
  mainWindow.view()->setPage(page);
  page->load(home);
  mainWindow.showCentred();
  // A session that ends, or a terminal's stop, closes the window as the writer would.
  app::closeOnTerminationSignals(&mainWindow, [&mainWindow] { mainWindow.close(); });

  // 6. Run until the window is destroyed.
  const int status = app.exec();
  delete page;  // before the profile it belongs to
  return status;
}
