#include "script/aux/ScriptFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Reads a disk file by its path relative to the current folder. Stands in for
// the engine's file layer until the loaders are wired to it.
class TDiskScriptFile : public TScriptFile {
 public:
  explicit TDiskScriptFile(std::FILE* f) : mFile(f) {}
  ~TDiskScriptFile() override { std::fclose(mFile); }
  size_t Read(char* buffer, size_t n) override { return std::fread(buffer, 1, n, mFile); }
  bool Failed() const override { return std::ferror(mFile) != 0; }
  bool FromPackage() const override { return false; }

 private:
  std::FILE* mFile;
};

std::unique_ptr<TScriptFile> OpenDiskFile(const char* name, std::string& reason) {
  std::FILE* f = std::fopen(name, "rb");
  if (!f) {
    reason = std::strerror(errno);
    return nullptr;
  }
  return std::make_unique<TDiskScriptFile>(f);
}

ScriptFileOpener gOpener = OpenDiskFile;

}  // namespace

void SetScriptFileOpener(ScriptFileOpener opener) { gOpener = opener ? opener : OpenDiskFile; }

std::unique_ptr<TScriptFile> OpenScriptFile(const char* name, std::string& reason) {
  return gOpener(name, reason);
}
