#include "engine/core/Log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>

namespace {

constexpr long kWrapLimit = 102400;  // a line starting past this offset wraps
constexpr long kWrapTo = 51200;      // where writing resumes after a wrap
constexpr int kMessageLimit = 29999;
constexpr char kWrapBanner[] = "\n\n\n\n ****************** LOG WRAP AROUND ******************\n\n\n\n";
// Copies sharing one folder at once: the first writes "logfile.txt", the next
// ones "logfile-2.txt" and on, up to this many logs.
constexpr int kMostLogs = 8;

// The log state. One lock serialises every line, so lines from different
// threads never interleave and the write offset stays consistent.
std::mutex gLogLock;
std::string gLogFolder;
std::string gLogPath;
unsigned long gWriteOffset = 0;
int gLogFd = -1;  // the open log file, or -1 until the first line opens it

// Local time the way ctime prints it, without the newline: "Mon Dec 14 17:23:14 2026".
std::string TimeText() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  char text[64] = "";
  if (localtime_r(&now, &local)) std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &local);
  return text;
}

void CloseLog() {
  if (gLogFd >= 0) close(gLogFd);
  gLogFd = -1;
}

std::string LogFileName(int number) {
  return number == 1 ? "/logfile.txt" : "/logfile-" + std::to_string(number) + ".txt";
}

// True when another running copy holds the log file at `path` (the lock every
// copy keeps on the log it writes).
bool HeldByAnotherCopy(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return held;
}

enum class Open { kOpened, kHeld, kFailed };

// Opens the log file at `path` for this copy alone: locked, still the file the
// name holds, and emptied of an ended run's lines. A plain file only; a folder
// or a link there is no log. kHeld when another running copy writes it.
Open OpenLogFile(const std::string& path, int* opened) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    struct stat held {};
    struct stat named {};
    if (fd < 0) return Open::kFailed;
    if (fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
      close(fd);
      return Open::kFailed;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
      close(fd);
      return Open::kHeld;
    }
    // A copy starting at the same moment may have removed the file meanwhile.
    if (lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
      if (held.st_size > 0 && ftruncate(fd, 0) != 0) {
        close(fd);
        return Open::kFailed;
      }
      *opened = fd;
      return Open::kOpened;
    }
    close(fd);
  }
  return Open::kFailed;
}

// The log file is opened once, by the first line after SetLogFolder, never
// through a link, and kept: a link planted at its name later leads nowhere.
// Its lock keeps another copy started meanwhile (with --multiple, or with
// another runtime folder) from replacing it: that copy writes a log of its own.
bool OpenLog() {
  if (gLogFd >= 0) return true;
  for (int number = 1; number <= kMostLogs; ++number) {
    const std::string path = gLogFolder + LogFileName(number);
    const Open result = OpenLogFile(path, &gLogFd);
    if (result == Open::kFailed) return false;
    if (result == Open::kOpened) {
      gLogPath = path;
      return true;
    }
  }
  return false;
}

bool WriteAt(const char* bytes, size_t count, unsigned long offset) {
  while (count > 0) {
    const ssize_t n = pwrite(gLogFd, bytes, count, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    count -= static_cast<size_t>(n);
    offset += static_cast<unsigned long>(n);
  }
  return true;
}

// Writes one finished line at the current offset, wrapping first when the file
// has grown past the limit. Each line goes to the file with its own write, so
// it is there even if the program dies right after it. Returns false when the
// file could not be used.
bool WriteLine(const std::string& line) {
  if (!OpenLog()) return false;
  std::string bytes;
  unsigned long at = gWriteOffset;
  if (at > static_cast<unsigned long>(kWrapLimit)) {
    at = kWrapTo;
    gWriteOffset = kWrapTo;
    bytes = kWrapBanner;
  }
  bytes += line;
  if (!WriteAt(bytes.data(), bytes.size(), at)) return false;
  gWriteOffset = at + bytes.size();
  return true;
}

}  // namespace

void SetLogFolder(const char* folder) {
  std::lock_guard<std::mutex> hold(gLogLock);
  gWriteOffset = 0;
  CloseLog();
  if (!folder) {
    gLogFolder.clear();
    gLogPath.clear();
    return;
  }
  std::error_code ignored;
  std::filesystem::create_directory(folder, ignored);
  gLogFolder = folder;
  gLogPath = gLogFolder + LogFileName(1);
  // The last run's log goes; a running copy's log stays where it is.
  if (!HeldByAnotherCopy(gLogPath)) std::remove(gLogPath.c_str());
}

TString GetLogPath() {
  std::lock_guard<std::mutex> hold(gLogLock);
  // A fresh string, so the caller never shares a reference count across threads.
  return TString(gLogPath.c_str(), static_cast<unsigned>(gLogPath.size()));
}

void LogMessageV(const char* format, va_list args) {
  std::lock_guard<std::mutex> hold(gLogLock);
  if (gLogPath.empty()) return;
  // The whole format is used and the result cut, rather than cutting the
  // format, which could leave half a conversion behind.
  char message[kMessageLimit + 1];
  message[0] = '\0';
  if (format && std::vsnprintf(message, sizeof message, format, args) < 0) message[0] = '\0';
  std::string line = TimeText();
  line += ": ";
  line += message;
  line += '\n';
  if (!WriteLine(line)) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }
}

void LogMessage(const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogMessageV(format, args);
  va_end(args);
}
