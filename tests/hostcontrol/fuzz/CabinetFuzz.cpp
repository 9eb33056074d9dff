// A cabinet as the control meets it: read, checked, and, when accepted, unpacked
// into a private folder that is then removed. Nothing may be left behind.
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "hostcontrol/GameUnpack.h"
#include "hostcontrol/UnpackFolder.h"

namespace {

// The scratch root, made once and removed at exit (it is empty by then).
char gRoot[] = "/tmp/vantorelctl-fuzz-XXXXXX";

const char* Root() {
  static const bool made = [] {
    if (!mkdtemp(gRoot)) abort();
    atexit([] { rmdir(gRoot); });
    return true;
  }();
  (void)made;
  return gRoot;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vctl::Diagnostics diagnostics;
  std::atomic<bool> cancel{false};
  vctl::GameFiles files;
  if (vctl::UnpackCabinet(data, size, Root(), &files, cancel, &diagnostics)) {
    std::string error;
    if (!vctl::DeleteFolderTree(files.folder, &error)) abort();
  }
  if (!std::filesystem::is_empty(Root())) abort();
  return 0;
}
