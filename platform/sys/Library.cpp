#include "platform/sys/Sys.h"

#include <dlfcn.h>

namespace sys {

Library::~Library() {
  if (mHandle) dlclose(mHandle);
}

bool Library::Open(const std::string& fileName, const std::string& folder) {
  if (mHandle || fileName.empty() || fileName.find('/') != std::string::npos || fileName == "." || fileName == "..")
    return false;
  std::string dir = folder.empty() ? ProgramFolder() : folder;
  if (dir.empty() || dir[0] != '/') return false;
  if (dir.back() != '/') dir += '/';
  // An absolute path keeps dlopen away from the library search path and the current folder.
  mHandle = dlopen((dir + fileName).c_str(), RTLD_NOW | RTLD_LOCAL);
  return mHandle != nullptr;
}

void* Library::Symbol(const char* name) const { return mHandle ? dlsym(mHandle, name) : nullptr; }

}  // namespace sys
