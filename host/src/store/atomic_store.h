#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kovani::store {

// How one file-system step ended. `retryable` is "access denied" or a sharing violation:
// another program holds the file for a moment.
enum class StepResult { ok, retryable, failed };

// The system calls of an atomic replace, so tests can stand in for a file that stays locked.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual bool makeDirectories(const QString& directory) = 0;
  // Opens `path` for writing, creating it or truncating it to zero length.
  virtual StepResult openTruncated(const QString& path) = 0;
  // Writes all of `bytes` to the open file, continuing after partial and interrupted writes.
  virtual bool writeAll(const QByteArray& bytes) = 0;
  // Flushes the open file to the disk itself, not just the program's buffers.
  virtual bool flushToDisk() = 0;
  virtual bool close() = 0;
  // Renames `from` over `to`, replacing it.
  virtual StepResult replace(const QString& from, const QString& to) = 0;
};

// The real file system (POSIX or Win32 calls).
std::unique_ptr<FileSystem> systemFileSystem();

using Sleeper = std::function<void(std::chrono::milliseconds)>;

// Waits between attempts of one step: 10, 25, 50, 75 and 100 ms; at most six attempts.
inline constexpr int kRetryWaitsMs[] = {10, 25, 50, 75, 100};

// Replaces `directory/name` with `contents` so that the file is always either its whole old
// content or its whole new content, even if the program dies halfway. Writes
// `directory/.{name}.tmp` (created or truncated), flushes it to disk, then renames it over the
// file. One lock serialises every write of the process. Answers true on success; on failure
// the old file is left as it was.
bool atomicReplace(FileSystem& files, const QString& directory, const QString& name,
                   const QByteArray& contents, const Sleeper& sleep);

// The same on the real file system with real waits.
bool atomicReplace(const QString& directory, const QString& name, const QByteArray& contents);

// Reads a whole file as UTF-8 text. `missing` is set when the file (or its folder) does not
// exist; nullopt with `missing` unset means it could not be read or is not valid UTF-8.
std::optional<QString> readUtf8File(const QString& path, bool* missing);

}  // namespace kovani::store
