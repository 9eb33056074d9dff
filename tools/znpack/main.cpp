// znpack OUT.znp DIR   - packs every file below DIR (names relative to DIR, "/" between folders)
// znpack --list PKG    - lists a package's entries with their offsets and sizes
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/files/Package.h"
#include "engine/files/PackageWriter.h"
#include "tools/common/ToolFile.h"

namespace {

// Returns `code` so that main can print and exit in one statement.
int Usage(std::FILE* to, int code) {
  std::fprintf(to, "usage: znpack OUT.znp DIR\n       znpack --list PKG\n");
  return code;
}

int List(const char* path) {
  std::string bytes, error;
  if (!tool::ReadFile(path, &bytes, &error)) {
    std::fprintf(stderr, "znpack: %s\n", error.c_str());
    return 1;
  }
  std::vector<TPackageEntry> entries;
  if (!ParsePackageDirectory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &entries,
                             &error)) {
    std::fprintf(stderr, "znpack: %s: %s\n", path, error.c_str());
    return 1;
  }
  std::printf("%10s %10s  %s\n", "offset", "size", "name");
  // 64 bits wide, so two entries of 3,000,000,000 bytes add up to 6,000,000,000 instead of
  // wrapping at 4,294,967,296.
  uint64_t total = 0;
  for (const TPackageEntry& e : entries) {
    std::printf("%10u %10u  %s\n", static_cast<unsigned>(e.offset), static_cast<unsigned>(e.size),
                EscapeEntryName(e.name).c_str());
    total += e.size;
  }
  std::printf("%zu entries, %llu bytes of entries, %zu bytes in all\n", entries.size(),
              static_cast<unsigned long long>(total), bytes.size());
  return 0;
}

// Writes beside the target and renames, so a package that a running program has
// mapped is never rewritten in place.
int Pack(const char* outPath, const char* folder) {
  std::vector<TPackageSource> files;
  std::string bytes, error;
  // BuildPackage runs only once the folder is collected, and the package is complete in memory
  // before the temporary file is opened, so a failure in either step writes no output.
  if (!CollectPackageFolder(folder, &files, &error) || !BuildPackage(files, &bytes, &error)) {
    std::fprintf(stderr, "znpack: %s\n", error.c_str());
    return 1;
  }
  const std::string temp = std::string(outPath) + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    // Flushing here makes a full disk show up before the rename; the stream's destructor would
    // swallow the error. The enclosing block then closes the file, as some platforms refuse to
    // rename an open one.
    if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush()) {
      std::fprintf(stderr, "znpack: cannot write %s\n", temp.c_str());
      return 1;
    }
  }
  // With an error_code the rename reports failure in `ec` instead of throwing.
  std::error_code ec;
  std::filesystem::rename(temp, outPath, ec);
  if (ec) {
    std::fprintf(stderr, "znpack: cannot write %s: %s\n", outPath, ec.message().c_str());
    // This call overwrites `ec`, so the reason has to be printed before it.
    std::filesystem::remove(temp, ec);
    return 1;
  }
  std::printf("znpack: %zu entries, %zu bytes -> %s\n", files.size(), bytes.size(), outPath);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && tool::IsHelp(argv[1])) return Usage(stdout, 0);
  if (argc == 3 && std::strcmp(argv[1], "--list") == 0) return List(argv[2]);
  // A leading dash is refused, so a mistyped `--lst PKG` gets the usage text rather than a package
  // called `--lst`.
  if (argc == 3 && argv[1][0] != '-') return Pack(argv[1], argv[2]);
  return Usage(stderr, 2);
}
