/*
 * Tests the desk store: the file-name check, StoreFilesService reading and writing whole text
 * files, store::atomicReplace driven through a scripted FileSystem that refuses steps to expose
 * its retry waits, the store_read and store_write commands whose answers arrive through the event
 * loop, and a crash test that kills a separate writer process mid-write. The FileSystem interface
 * is where atomicReplace meets the disk: it opens a temporary file truncated, writes, flushes and
 * closes it, then replaces the target, and a step another program holds answers retryable.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include "bridge/command_registry.h"
#include "qstring_printer.h"
#include "store/atomic_store.h"
#include "store/desk_store_name.h"
#include "store/store_files_service.h"
#include "store_version_text.h"

using namespace kovani;
using store::StoreFilesService;

namespace {

// A name of the accepted shape, used wherever a valid name is needed.
const QString kName = "kovani-desk-0123abcd-89ef4567.json";

// Empty bytes also stand for a file that is missing or cannot be opened.
QByteArray fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// The real file system, except that opening the temporary file or renaming it is refused as
// "held by another program" for the first `refusals` attempts.
class BusyFileSystem : public store::FileSystem {
 public:
  // Each refusal counter drops on every attempt, so with 2 open refusals attempts 1 and 2 answer
  // retryable and attempt 3 reaches the real file system; opens and replaces count every attempt,
  // refused or not.
  BusyFileSystem(int openRefusals, int replaceRefusals)
      : real_(store::systemFileSystem()),
        openRefusals_(openRefusals),
        replaceRefusals_(replaceRefusals) {}
  bool makeDirectories(const QString& d) override { return real_->makeDirectories(d); }
  store::StepResult openTruncated(const QString& path) override {
    ++opens;
    if (openRefusals_-- > 0) return store::StepResult::retryable;
    return real_->openTruncated(path);
  }
  bool writeAll(const QByteArray& bytes) override { return real_->writeAll(bytes); }
  bool flushToDisk() override { return real_->flushToDisk(); }
  bool close() override { return real_->close(); }
  store::StepResult replace(const QString& from, const QString& to) override {
    ++replaces;
    if (replaceRefusals_-- > 0) return store::StepResult::retryable;
    return real_->replace(from, to);
  }
  int opens = 0;
  int replaces = 0;

 private:
  std::unique_ptr<store::FileSystem> real_;
  int openRefusals_;
  int replaceRefusals_;
};

}  // namespace

// A valid name is the desk prefix, two groups of exactly eight lower-case hex digits joined by a
// hyphen, then a lower-case .json.
TEST(DeskStoreName, AcceptsOnlyTheExactShape) {
  const std::pair<const char*, bool> cases[] = {
      {"kovani-desk-0123abcd-89ef4567.json", true},
      {"kovani-desk-00000000-ffffffff.json", true},
      {"kovani-desk-0123ABCD-89ef4567.json", false},  // upper-case digits
      {"kovani-desk-0123abcd-89EF4567.json", false},
      {"kovani-desk-0123abcd/89ef4567.json", false},  // a path separator
      {"../kovani-desk-0123abcd-89ef4567.json", false},
      {"kovani-desk-0123abcd\\89ef4567.json", false},
      {"kovani-desk-0123abcd.json", false},            // one group
      {"kovani-desk-0123abcd9-89ef4567.json", false},  // a ninth digit
      {"kovani-desk-0123abcd-89ef45679.json", false},
      {"kovani-desk-0123abcg-89ef4567.json", false},
      {"kovani-desk-0123abcd-89ef4567.JSON", false},
      {"kovani-desk-.json", false},  // 17 characters, the shortest that passes the first rule
      {"kovani-desk--.json", false},
      {"", false},
  };
  for (const auto& [name, valid] : cases)
    EXPECT_EQ(store::isDeskStoreFileName(name), valid) << name;
}

TEST(StoreFiles, ReadsAndWritesWholeFiles) {
  QTemporaryDir root;
  // A nested folder that does not exist yet, so the write must create it.
  const QString directory = root.filePath("data/localhost.kovani.desktop");

  // Before the folder exists, a read finds nothing.
  auto before = StoreFilesService::read(directory, kName);
  EXPECT_EQ(before.error, "");
  EXPECT_EQ(before.value, QJsonValue(QJsonValue::Null));

  // Varied text, with escapes inside the JSON, must come back exactly as given; the service does
  // not parse it.
  const QString text = QString::fromUtf8(
      "{\"title\":\"Łódź — “rain” ✍️ \\u0000\",\"body\":\"\xEF\xBB\xBF"
      "line\\n\"}");
  auto written = StoreFilesService::write(directory, kName, text);
  EXPECT_EQ(written.error, "");
  EXPECT_EQ(fileBytes(QDir(directory).filePath(kName)), text.toUtf8());  // nothing added
  // The temporary file, named with a leading dot and .tmp beside the target, is gone after a
  // successful write.
  EXPECT_FALSE(QFile::exists(QDir(directory).filePath("." + kName + ".tmp")));

  auto read = StoreFilesService::read(directory, kName);
  EXPECT_EQ(read.error, "");
  EXPECT_EQ(read.value, QJsonValue(text));

  // A leading byte-order mark is part of the text, kept both ways.
  const QString marked = QString(QChar(0xFEFF)) + "{}";
  EXPECT_EQ(StoreFilesService::write(directory, kName, marked).error, "");
  EXPECT_EQ(StoreFilesService::read(directory, kName).value, QJsonValue(marked));

  // An empty string is written and read back as an empty string, unlike a missing file, which
  // reads as null.
  const QString empty;
  EXPECT_EQ(StoreFilesService::write(directory, kName, empty).error, "");
  EXPECT_EQ(StoreFilesService::read(directory, kName).value, QJsonValue(empty));
}

TEST(StoreFiles, RefusesBadNamesUnknownFoldersAndBrokenText) {
  QTemporaryDir root;
  EXPECT_EQ(StoreFilesService::read(root.path(), "kovani-prefs.json").error, "store_bad_name");
  EXPECT_EQ(StoreFilesService::write(root.path(), "../x.json", "{}").error, "store_bad_name");
  EXPECT_EQ(StoreFilesService::read("", kName).error, "store_no_dir");
  EXPECT_EQ(StoreFilesService::write("", kName, "{}").error, "store_no_dir");
  // The name is checked first, even when the folder is unknown.
  EXPECT_EQ(StoreFilesService::read("", "nope.json").error, "store_bad_name");

  // A file whose bytes the read cannot take as text answers store_io rather than a value.
  writeBytes(root.filePath(kName), QByteArray("{\"a\":\"\xC3\x28\"}"));
  EXPECT_EQ(StoreFilesService::read(root.path(), kName).error, "store_io");

  // A folder where the file should be cannot be read or replaced.
  ASSERT_TRUE(QDir(root.path()).mkpath("blocked/" + kName));
  EXPECT_EQ(StoreFilesService::read(root.filePath("blocked"), kName).error, "store_io");
  EXPECT_EQ(StoreFilesService::write(root.filePath("blocked"), kName, "{}").error, "store_io");
}

TEST(AtomicStore, RetriesAFileHeldForAMomentAndGivesUpOnOneThatStaysHeld) {
  struct Case {
    const char* what;
    int openRefusals;
    int replaceRefusals;
    bool written;
    std::vector<int> waits;
  };
  // waits lists each pause the retry loop asked for: 10, 25, 50, 75, then 100 ms, one fewer than
  // the attempts, with at most six attempts per step; five refusals succeed on the sixth try after
  // all five waits, while six leave the old file in place.
  const Case cases[] = {
      {"free file", 0, 0, true, {}},
      {"temporary file held for two attempts", 2, 0, true, {10, 25}},
      {"held for five attempts, free at the sixth", 5, 0, true, {10, 25, 50, 75, 100}},
      {"temporary file held for good", 6, 0, false, {10, 25, 50, 75, 100}},
      {"target held for three renames", 0, 3, true, {10, 25, 50}},
      {"target held for good", 0, 6, false, {10, 25, 50, 75, 100}},
  };
  for (const Case& c : cases) {
    QTemporaryDir root;
    writeBytes(root.filePath(kName), "old");
    BusyFileSystem files(c.openRefusals, c.replaceRefusals);
    std::vector<int> waits;
    // The sleep is passed in, so recording the waits takes no real time.
    const bool written = store::atomicReplace(
        files, root.path(), kName, "new",
        [&](std::chrono::milliseconds wait) { waits.push_back(wait.count()); });
    EXPECT_EQ(written, c.written) << c.what;
    EXPECT_EQ(waits, c.waits) << c.what;
    EXPECT_LE(files.opens, 6) << c.what;
    EXPECT_LE(files.replaces, 6) << c.what;
    EXPECT_EQ(fileBytes(root.filePath(kName)), c.written ? QByteArray("new") : QByteArray("old"))
        << c.what;
  }
}

TEST(AtomicStore, ALeftoverTemporaryFileIsTruncatedAndReused) {
  QTemporaryDir root;
  // A 5000-byte leftover at the temporary path must not pad the short new text, which only holds
  // if the open truncates it.
  writeBytes(root.filePath("." + kName + ".tmp"), QByteArray(5000, 'x'));
  ASSERT_TRUE(store::atomicReplace(root.path(), kName, "short"));
  EXPECT_EQ(fileBytes(root.filePath(kName)), QByteArray("short"));
}

TEST(StoreFiles, CommandsAnswerFromTheWorkerPool) {
  QTemporaryDir root;
  const QString directory = root.filePath("store");
  QString askedFolder = directory;
  // The folder is asked for on each command, so clearing askedFolder later makes the next write
  // answer store_no_dir.
  StoreFilesService service([&] { return askedFolder; });
  bridge::CommandRegistry registry;
  service.attach(registry);

  // The answer comes from a worker, so this pumps the event loop in 20 ms slices for up to 10 s; a
  // missing answer fails the test and reads as (false, "no answer").
  auto call = [&](const QString& name, const QJsonObject& args) {
    auto answer = std::make_shared<std::optional<std::pair<bool, QJsonValue>>>();
    registry.dispatch(name, args,
                      std::make_shared<bridge::Reply>([answer](bool ok, const QJsonValue& v) {
                        *answer = std::make_pair(ok, v);
                      }));
    QElapsedTimer clock;
    clock.start();
    while (!*answer && clock.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(answer->has_value()) << name.toStdString();
    return answer->value_or(std::make_pair(false, QJsonValue("no answer")));
  };

  EXPECT_EQ(call("store_read", {{"name", kName}}),
            std::make_pair(true, QJsonValue(QJsonValue::Null)));
  EXPECT_EQ(call("store_write", {{"name", kName}, {"contents", "{\"pieces\":[]}"}}),
            std::make_pair(true, QJsonValue(QJsonValue::Null)));
  EXPECT_EQ(call("store_read", {{"name", kName}}),
            std::make_pair(true, QJsonValue("{\"pieces\":[]}")));
  EXPECT_EQ(call("store_read", {{"name", "KOVANI.json"}}),
            std::make_pair(false, QJsonValue("store_bad_name")));
  // Missing contents is refused by the registry's argument check, before any file work.
  const auto malformed = call("store_write", {{"name", kName}});
  EXPECT_FALSE(malformed.first);
  EXPECT_EQ(malformed.second.toString(),
            "invalid args `contents` for command `store_write`: missing required key");
  askedFolder.clear();
  EXPECT_EQ(call("store_write", {{"name", kName}, {"contents", "{}"}}),
            std::make_pair(false, QJsonValue("store_no_dir")));
}

// Kills a writer at random moments during a few hundred writes: the file must always be one
// whole version, old or new.
// Kills a writer again and again in the middle of its writes; the file must always hold one
// whole version, never older than the last one the writer reported done. Each kill is timed
// from the writer's first reported write, so how long the process takes to start does not
// matter; half of the kills land within half a millisecond of a report, when the next write
// has just begun.
TEST(AtomicStore, AKilledWriterLeavesAWholeFile) {
  QTemporaryDir root;
  const QString writer = QCoreApplication::applicationDirPath() + "/kovani-store-crash-writer";
  ASSERT_TRUE(QFile::exists(writer)) << writer.toStdString();
  constexpr long kEnoughWrites = 300;
  constexpr int kEnoughKills = 60;
  // One bound for start, first report and finish, long enough for a slow machine.
  constexpr int kStartBoundMs = 60000;
  QElapsedTimer elapsed;
  elapsed.start();
  long writes = 0;
  long next = 1;
  int kills = 0;
  // Runs until both 300 versions and 60 kills are reached, or 180 s have passed.
  while ((writes < kEnoughWrites || kills < kEnoughKills) && elapsed.elapsed() < 180000) {
    QProcess process;
    // Each writer starts at the version after the one left on disk, so the versions only grow from
    // run to run.
    process.start(writer, {root.path(), kName, QString::number(next)});
    ASSERT_TRUE(process.waitForStarted(kStartBoundMs));
    // The first report proves the writer is writing; wait for it, however slow the start.
    while (!process.canReadLine()) {
      ASSERT_TRUE(process.waitForReadyRead(kStartBoundMs)) << "the writer reported no write";
    }
    auto* random = QRandomGenerator::global();
    // Half of the pauses are under 0.5 ms, the rest under 30 ms.
    QThread::usleep(random->bounded(2) == 0 ? random->bounded(500) : random->bounded(30000));
    process.kill();
    process.waitForFinished(kStartBoundMs);
    ++kills;

    // Starts one below next, so a run that reported nothing fails the next assertion.
    long lastReported = next - 1;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
      if (line.startsWith("wrote ")) lastReported = line.mid(6).toLong();
    }
    ASSERT_GE(lastReported, next) << "the writer's first report was lost";
    const QByteArray content = fileBytes(root.filePath(kName));
    const std::optional<long> version = storeVersionOf(content);
    ASSERT_TRUE(version.has_value())
        << "torn file after kill " << kills << " (" << content.size() << " bytes)";
    // The file may hold the last reported version or the one in progress at the kill, e.g. reports
    // up to 41 allow 41 or 42.
    ASSERT_GE(*version, lastReported) << "a version reported written was lost";
    ASSERT_LE(*version, lastReported + 1) << "a version that was never written";
    // Counts the versions this run wrote, e.g. next 40 and a file at 42 add 3.
    writes += *version - next + 1;
    next = *version + 1;
  }
  EXPECT_GE(kills, kEnoughKills) << "the time limit ended the test early";
  EXPECT_GE(writes, kEnoughWrites) << "the time limit ended the test early";
}
