// znpack OUT.znp DIR   - packs every file below DIR (names relative to DIR, "/" between folders)
// znpack --list PKG    - lists a package's entries with their offsets and sizes
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/files/Package.h"
#include "engine/files/PackageWriter.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: znpack OUT.znp DIR\n       znpack --list PKG\n");
  return 2;
}

int List(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "znpack: cannot read %s\n", path);
    return 1;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<TPackageEntry> entries;
  std::string error;
  if (!ParsePackageDirectory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &entries,
                             &error)) {
    std::fprintf(stderr, "znpack: %s: %s\n", path, error.c_str());
    return 1;
  }
  std::printf("%zu entries\n", entries.size());
  for (const TPackageEntry& e : entries)
    std::printf("%10u %10u  %s\n", static_cast<unsigned>(e.offset), static_cast<unsigned>(e.size),
                e.name.c_str());
  return 0;
}

// Writes beside the target and renames, so a package that a running program has
// mapped is never rewritten in place.
int Pack(const char* outPath, const char* folder) {
  std::vector<TPackageSource> files;
  std::string bytes, error;
  if (!CollectPackageFolder(folder, &files, &error) || !BuildPackage(files, &bytes, &error)) {
    std::fprintf(stderr, "znpack: %s\n", error.c_str());
    return 1;
  }
  const std::string temp = std::string(outPath) + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out || !out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !out.flush()) {
      std::fprintf(stderr, "znpack: cannot write %s\n", temp.c_str());
      return 1;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, outPath, ec);
  if (ec) {
    std::fprintf(stderr, "znpack: cannot write %s: %s\n", outPath, ec.message().c_str());
    std::filesystem::remove(temp, ec);
    return 1;
  }
  std::printf("znpack: %zu entries, %zu bytes -> %s\n", files.size(), bytes.size(), outPath);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--list") == 0) return List(argv[2]);
  if (argc == 3 && argv[1][0] != '-') return Pack(argv[1], argv[2]);
  return Usage();
}
