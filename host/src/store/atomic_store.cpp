/*
 * Writes a file so that a crash leaves either its whole old or its whole new content, and reads a
 * file back as UTF-8 text. atomicReplace takes one process-wide lock, creates the folder, opens a
 * dot-prefixed temporary beside the target, writes, flushes and closes it, then renames it over
 * the target. Opening and renaming are retried through withRetries. SystemFileSystem holds one
 * open file at a time in its handle or descriptor, so its calls must come in the order open,
 * write, flush, close, and replace only after close. The Win32 and POSIX versions differ in the
 * calls they make and the errors they count as retryable.
 */
#include "store/atomic_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <mutex>
#include <thread>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#endif

namespace kovani::store {

namespace {

// A function-local static, so the lock is built on first use and shared by every call of
// atomicReplace in the process.
std::mutex& storeWriteLock() {
  static std::mutex lock;
  return lock;
}

// Runs `step` until it succeeds, fails for good, or six attempts were refused.
bool withRetries(const std::function<StepResult()>& step, const Sleeper& sleep) {
  // attempt indexes kRetryWaitsMs: refusals on attempts 0 to 4 wait 10, 25, 50, 75 and 100 ms, and
  // a refusal on attempt 5 gives up, so there are at most six tries and 260 ms of waiting.
  for (int attempt = 0;; ++attempt) {
    const StepResult result = step();
    if (result == StepResult::ok) return true;
    if (result == StepResult::failed || attempt >= 5) return false;
    sleep(std::chrono::milliseconds(kRetryWaitsMs[attempt]));
  }
}

#ifdef Q_OS_WIN
class SystemFileSystem : public FileSystem {
 public:
  ~SystemFileSystem() override { close(); }
  bool makeDirectories(const QString& directory) override { return QDir().mkpath(directory); }
  StepResult openTruncated(const QString& path) override {
    handle_ = CreateFileW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(path).utf16()),
                          GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_ != INVALID_HANDLE_VALUE) return StepResult::ok;
    return retryable(GetLastError());
  }
  bool writeAll(const QByteArray& bytes) override {
    qsizetype offset = 0;
    while (offset < bytes.size()) {
      DWORD written = 0;
      // Caps each WriteFile at 1 GiB, since a DWORD count cannot hold every qsizetype; a short
      // write only advances offset, and the loop sends the rest.
      const DWORD chunk = static_cast<DWORD>(std::min<qsizetype>(bytes.size() - offset, 1 << 30));
      if (!WriteFile(handle_, bytes.constData() + offset, chunk, &written, nullptr)) return false;
      offset += written;
    }
    return true;
  }
  bool flushToDisk() override { return FlushFileBuffers(handle_) != 0; }
  bool close() override {
    if (handle_ == INVALID_HANDLE_VALUE) return true;
    const bool closed = CloseHandle(handle_) != 0;
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
  }
  StepResult replace(const QString& from, const QString& to) override {
    if (MoveFileExW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(from).utf16()),
                    reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(to).utf16()),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return StepResult::ok;
    }
    return retryable(GetLastError());
  }

 private:
  // Access denied and sharing violations are treated as another program holding the file for a
  // moment and are retried; every other error ends the step.
  static StepResult retryable(DWORD error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ? StepResult::retryable
                                                                            : StepResult::failed;
  }
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};
#else
class SystemFileSystem : public FileSystem {
 public:
  ~SystemFileSystem() override { close(); }
  bool makeDirectories(const QString& directory) override { return QDir().mkpath(directory); }
  StepResult openTruncated(const QString& path) override {
    const QByteArray native = QFile::encodeName(path);
    do {
      // Mode 0600 lets only the owner read the temporary; an EINTR repeats the open, and other
      // errors are classified below.
      fd_ = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ >= 0) return StepResult::ok;
    return errno == EACCES || errno == EPERM || errno == EBUSY ? StepResult::retryable
                                                               : StepResult::failed;
  }
  bool writeAll(const QByteArray& bytes) override {
    qsizetype offset = 0;
    while (offset < bytes.size()) {
      // A partial write advances offset and the loop writes the remainder; an interrupted call is
      // repeated without moving.
      const ssize_t written = ::write(fd_, bytes.constData() + offset, bytes.size() - offset);
      if (written < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      offset += written;
    }
    return true;
  }
  bool flushToDisk() override { return ::fsync(fd_) == 0; }
  bool close() override {
    if (fd_ < 0) return true;
    const int result = ::close(fd_);
    fd_ = -1;
    return result == 0;
  }
  StepResult replace(const QString& from, const QString& to) override {
    // rename replaces the target in one step within one file system, which is why the temporary is
    // made in the target's own folder.
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) {
      syncDirectoryOf(to);
      return StepResult::ok;
    }
    return errno == EACCES || errno == EPERM || errno == EBUSY ? StepResult::retryable
                                                               : StepResult::failed;
  }

 private:
  // Makes the rename itself durable. A failure here cannot undo the rename, so it is ignored.
  static void syncDirectoryOf(const QString& path) {
    const int directory = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                                 O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory < 0) return;
    ::fsync(directory);
    ::close(directory);
  }
  int fd_ = -1;
};
#endif

}  // namespace

std::unique_ptr<FileSystem> systemFileSystem() { return std::make_unique<SystemFileSystem>(); }

bool atomicReplace(FileSystem& files, const QString& directory, const QString& name,
                   const QByteArray& contents, const Sleeper& sleep) {
  // Held from folder creation to rename, so two writes in this process never share the temporary
  // name or interleave their opens and renames.
  std::lock_guard<std::mutex> hold(storeWriteLock());
  if (!files.makeDirectories(directory)) return false;
  // For name "a.json" the temporary is ".a.json.tmp" in the same folder; a leftover from an
  // earlier failed write is truncated by the open.
  const QString temporary =
      QDir(directory).filePath(QLatin1Char('.') + name + QStringLiteral(".tmp"));
  const QString target = QDir(directory).filePath(name);

  if (!withRetries([&] { return files.openTruncated(temporary); }, sleep)) return false;
  // The flush runs only if every byte was written; close runs either way, so the handle is
  // released before any return.
  const bool written = files.writeAll(contents) && files.flushToDisk();
  const bool closed = files.close();
  // On any failure up to here the target is untouched, since the rename below is the only step
  // that changes it.
  if (!written || !closed) return false;
  return withRetries([&] { return files.replace(temporary, target); }, sleep);
}

bool atomicReplace(const QString& directory, const QString& name, const QByteArray& contents) {
  auto files = systemFileSystem();
  return atomicReplace(*files, directory, name, contents,
                       [](std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); });
}

// missing ends true only when the open failed with OpenError and the path does not exist; any
// other open failure, a read error or invalid UTF-8 answers nullopt with missing false.
std::optional<QString> readUtf8File(const QString& path, bool* missing) {
  *missing = false;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    *missing = !QFile::exists(path) && file.error() == QFileDevice::OpenError;
    return std::nullopt;
  }
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) return std::nullopt;
  // A leading byte-order mark is kept: the text is answered exactly as stored.
  QStringDecoder decoder(QStringDecoder::Utf8,
                         QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  QString text = decoder.decode(bytes);
  // Stateless decoding lets hasError report malformed or truncated sequences from this single
  // call, and such text is refused instead of returned.
  if (decoder.hasError()) return std::nullopt;
  return text;
}

}  // namespace kovani::store
