/*
 * Turns a folder into the bytes of one package. CollectPackageFolder reads the files into memory,
 * and BuildPackage lays them out as a directory followed by the contents. Names are checked by
 * BuildPackage, not while collecting.
 */
#include "engine/files/PackageWriter.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/files/Package.h"

namespace {

void AppendU32(std::string* out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out->push_back(static_cast<char>((value >> shift) & 0xFF));
}

}  // namespace

bool BuildPackage(const std::vector<TPackageSource>& files, std::string* out, std::string* error) {
  // Entry offsets count from the start of the file, so the directory's size is needed before the
  // first entry is written. One file "a.txt" gives 8 + 1 + 5 + 8 = 22, so its data starts at byte
  // 22.
  uint64_t directorySize = 8;
  for (const TPackageSource& f : files) {
    if (f.name.empty() || f.name.size() > 255) {
      *error = "entry name empty or longer than 255 bytes: " + EscapeEntryName(f.name);
      return false;
    }
    if (!IsPlainEntryName(f.name)) {
      *error = "entry name not a plain relative path: \"" + EscapeEntryName(f.name) + "\"";
      return false;
    }
    directorySize += 1 + f.name.size() + 8;
  }
  uint64_t offset = directorySize;
  out->clear();
  out->append(kPackageMagic, 4);
  AppendU32(out, static_cast<uint32_t>(files.size()));
  for (const TPackageSource& f : files) {
    // offset is 64-bit, so the sum does not wrap at 4 GiB. Failing here leaves a partly written
    // directory in out.
    if (offset + f.bytes.size() > UINT32_MAX) {
      *error = "package larger than 4 GiB";
      return false;
    }
    out->push_back(static_cast<char>(f.name.size()));
    out->append(f.name);
    AppendU32(out, static_cast<uint32_t>(offset));
    AppendU32(out, static_cast<uint32_t>(f.bytes.size()));
    offset += f.bytes.size();
  }
  // Must keep the order of the directory loop, which handed out the offsets.
  for (const TPackageSource& f : files) out->append(f.bytes);
  return true;
}

bool CollectPackageFolder(const std::string& folder, std::vector<TPackageSource>* files, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    *error = "not a folder: " + folder;
    return false;
  }
  files->clear();
  // An error ends the loop just as the last entry does, so ec is tested afterwards to tell them
  // apart.
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::ifstream in(it->path(), std::ios::binary);
    if (!in) {
      *error = "cannot read " + it->path().string();
      return false;
    }
    TPackageSource f;
    f.name = it->path().lexically_relative(folder).generic_string();
    f.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    files->push_back(std::move(f));
  }
  if (ec) {
    *error = "cannot scan " + folder + ": " + ec.message();
    return false;
  }
  // Directory iteration order is unspecified, and BuildPackage keeps whatever order it is given.
  std::sort(files->begin(), files->end(),
            [](const TPackageSource& a, const TPackageSource& b) { return a.name < b.name; });
  return true;
}
