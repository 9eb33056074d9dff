// Folders where no other user can rename or replace what this user makes.
// Compiled into the host control as well, which judges its unpack root by the
// same rule; so it needs nothing else of this layer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/sys/Sys.h"

namespace sys {

bool FolderKeepsEntriesOf(uid_t owner, mode_t mode, uid_t user) {
  if (owner != user && owner != 0) return false;
  return (mode & (S_IWGRP | S_IWOTH)) == 0 || (mode & S_ISVTX) != 0;
}

int OpenKeptFolder(const std::string& path, std::string* error, std::string* resolvedPath) {
  std::string ignored;
  if (!error) error = &ignored;
  char* resolved = path.empty() || path[0] != '/' ? nullptr : realpath(path.c_str(), nullptr);
  if (!resolved) {
    *error = path.empty() || path[0] != '/' ? "\"" + path + "\" is not an absolute path"
                                            : "cannot resolve " + path + ": " + std::strerror(errno);
    return -1;
  }
  const std::string real(resolved);
  free(resolved);
  if (resolvedPath) *resolvedPath = real;
  constexpr int kStepFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  const uid_t user = geteuid();
  // "/" first, then one step at a time, each opened below the one checked
  // before it: a link swapped in meanwhile is refused, not followed.
  int folder = open("/", kStepFlags);
  std::string walked = "/";
  for (size_t start = 1;;) {
    struct stat st {};
    if (folder < 0 || fstat(folder, &st) != 0) {
      *error = "cannot open " + walked + " as a folder without following a link: " + std::strerror(errno);
      break;
    }
    if (!FolderKeepsEntriesOf(st.st_uid, st.st_mode, user)) {
      *error = walked + " lets other users rename its entries";
      break;
    }
    if (start >= real.size()) return folder;
    size_t end = real.find('/', start);
    if (end == std::string::npos) end = real.size();
    const int next = openat(folder, real.substr(start, end - start).c_str(), kStepFlags);
    close(folder);
    folder = next;
    walked = real.substr(0, end);
    start = end + 1;
  }
  if (folder >= 0) close(folder);
  return -1;
}

}  // namespace sys
