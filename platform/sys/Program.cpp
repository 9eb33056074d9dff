/*
 * Finds the running program's path and folder through /proc/self/exe and returns the version
 * strings fixed at build time, with defaults for those the build does not define.
 */
#include "platform/sys/Sys.h"

#include <unistd.h>

#include <climits>

#ifndef VANTOREL_PRODUCT
#define VANTOREL_PRODUCT ""
#endif
#ifndef VANTOREL_FILE_VERSION
#define VANTOREL_FILE_VERSION "0.0.0.0"
#endif
#ifndef VANTOREL_INTERNAL_NAME
#define VANTOREL_INTERNAL_NAME ""
#endif

namespace sys {

std::string ProgramPath() {
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return std::string();
  // readlink adds no terminator, so the length comes from n.
  return std::string(buf, static_cast<size_t>(n));
}

std::string ProgramFolder() {
  const std::string path = ProgramPath();
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "./";
  return path.substr(0, slash + 1);
}

VersionInfo ProgramVersion() { return {VANTOREL_PRODUCT, VANTOREL_FILE_VERSION, VANTOREL_INTERNAL_NAME}; }

}  // namespace sys
