/*
 * Opens script files for the chunk loaders through one replaceable function pointer, and wraps
 * what it opens in a common reading interface. OpenScriptFile forwards to the current opener,
 * which starts as the engine's and resolves a name before opening it, so the result knows whether
 * it came from a package. The disk opener is chosen through SetScriptFileOpener or called
 * directly. The pointer is shared by the whole process, so a replacement affects every later open.
 */
#include "script/aux/ScriptFiles.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "engine/files/LogicalNames.h"
#include "engine/files/TFile.h"

namespace {

// A file opened by logical name through the engine's file layer.
class TEngineScriptFile : public TScriptFile {
 public:
  explicit TEngineScriptFile(bool fromPackage) : mFromPackage(fromPackage) {}
  TFile& File() { return mFile; }
  size_t Read(char* buffer, size_t n) override {
    // Once a read has failed, no further read reaches the engine, and Failed() keeps reporting it.
    if (mFailed) return 0;
    // The engine takes an int count, so larger requests are cut to INT_MAX and come back as a
    // short read.
    const int got = mFile.Read(buffer, static_cast<int>(n < INT_MAX ? n : INT_MAX));
    if (got < 0) {
      mFailed = true;
      return 0;
    }
    return static_cast<size_t>(got);
  }
  bool Failed() const override { return mFailed; }
  bool FromPackage() const override { return mFromPackage; }

 private:
  TFile mFile;
  bool mFromPackage;
  bool mFailed = false;
};

std::unique_ptr<TScriptFile> OpenEngineFile(const char* name, bool text, std::string& reason) {
  const TResolvedName target = ResolveName(TString(name), true);
  if (!target.IsValid()) {
    reason = std::strerror(ENOENT);
    return nullptr;
  }
  auto file = std::make_unique<TEngineScriptFile>(target.kind == TResolvedName::kPackage);
  // Cleared first so that a failed open does not report an error left by an earlier call.
  errno = 0;
  if (!file->File().Open(TString(name), text ? kFileReadText : kFileReadBinary)) {
    reason = std::strerror(errno ? errno : ENOENT);
    return nullptr;
  }
  return file;
}

// A disk file by its path relative to the current folder.
class TDiskScriptFile : public TScriptFile {
 public:
  // Takes ownership of `f`, which must not be null; the destructor closes it.
  explicit TDiskScriptFile(std::FILE* f) : mFile(f) {}
  ~TDiskScriptFile() override { std::fclose(mFile); }
  size_t Read(char* buffer, size_t n) override { return std::fread(buffer, 1, n, mFile); }
  bool Failed() const override { return std::ferror(mFile) != 0; }
  bool FromPackage() const override { return false; }

 private:
  std::FILE* mFile;
};

ScriptFileOpener gOpener = OpenEngineFile;

}  // namespace

std::unique_ptr<TScriptFile> OpenDiskScriptFile(const char* name, bool text, std::string& reason) {
  std::FILE* f = std::fopen(name, text ? "r" : "rb");
  if (!f) {
    reason = std::strerror(errno);
    return nullptr;
  }
  return std::make_unique<TDiskScriptFile>(f);
}

void SetScriptFileOpener(ScriptFileOpener opener) {
  gOpener = opener ? opener : OpenEngineFile;
}

std::unique_ptr<TScriptFile> OpenScriptFile(const char* name, bool text, std::string& reason) {
  return gOpener(name, text, reason);
}
