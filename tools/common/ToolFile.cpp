/*
 * Opens and reads input files for the tools, turning each failure into one line with the path and
 * the reason. ReadFile and CheckFile both go through OpenFile, so they accept the same files and
 * word their refusals alike. OpenFile hands back an open descriptor that its caller must close.
 */
#include "tools/common/ToolFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tool {
namespace {

// Always answers false, so a bool function can set the error and return in one statement.
bool Refuse(const std::string& path, const char* reason, std::string* error) {
  *error = path + ": " + reason;
  return false;
}

// Opens the file for reading (a FIFO or device is refused, not waited on); -1 with *error set when it cannot be used.
int OpenFile(const std::string& path, std::string* error) {
  if (path.empty()) return Refuse(path, "empty file name", error), -1;
  // Without O_NONBLOCK, opening a FIFO that has no writer would hang here, before its type could
  // be checked.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    Refuse(path, errno == ENOENT ? "no such file" : std::strerror(errno), error);
    return -1;
  }
  struct stat st{};
  // A folder opens for reading without error, so it is caught here. The zeroed `st` makes a failed
  // fstat read as "not a regular file".
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const bool folder = S_ISDIR(st.st_mode);
    close(fd);
    Refuse(path, folder ? "is a folder, not a file" : "not a regular file", error);
    return -1;
  }
  return fd;
}

}  // namespace

// When the open fails *bytes keeps its old content; when a read fails it is left empty, never half
// filled.
bool ReadFile(const std::string& path, std::string* bytes, std::string* error) {
  const int fd = OpenFile(path, error);
  if (fd < 0) return false;
  bytes->clear();
  char block[65536];
  for (;;) {
    // A read may return less than a block, so only a result of 0 ends the loop.
    const ssize_t n = read(fd, block, sizeof block);
    if (n == 0) break;
    if (n < 0) {
      // A signal interrupted the call before any data arrived; the read is simply repeated.
      if (errno == EINTR) continue;
      // close may change errno, so the code is saved first.
      const int code = errno;
      close(fd);
      bytes->clear();
      return Refuse(path, std::strerror(code), error);
    }
    bytes->append(block, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

bool CheckFile(const std::string& path, std::string* error) {
  const int fd = OpenFile(path, error);
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool IsHelp(const char* arg) { return arg && (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0); }

}  // namespace tool
