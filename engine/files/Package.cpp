/*
 * Opens package files as read-only mappings and publishes their entries as logical names.
 * OpenPackage resolves a name, maps the file through TFileMapHandler, has ParsePackageDirectory
 * check the directory, stores the handler under a number and enters the names. Readers go the
 * other way: a package target's number leads through GetPackageView to the shared mapping.
 */
#include "engine/files/Package.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <mutex>

#include "engine/core/Log.h"
#include "engine/files/LogicalNames.h"
#include "engine/files/TDirScan.h"

namespace {

// A package's number is its index in handlers, so elements are replaced in place and never erased
// one by one.
struct PackageList {
  std::mutex lock;
  std::vector<TFileMapHandler> handlers;
};

PackageList& Packages() {
  static PackageList list;
  return list;
}

// Widening each byte first keeps the shift by 24 out of signed int. The bytes 10 02 00 00 (hex)
// give 528.
uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Smallest directory entry: the length byte, an empty name and two u32 fields.
constexpr size_t kMinEntrySize = 9;

}  // namespace

bool IsPlainEntryName(const std::string& name) {
  if (name.empty() || name[0] == '/') return false;
  for (const char c : name) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == ':' || c == '\\') return false;
  }
  for (size_t start = 0; start <= name.size();) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    if (end - start == 2 && name.compare(start, 2, "..") == 0) return false;
    start = end + 1;
  }
  return true;
}

std::string EscapeEntryName(const std::string& name) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(name.size());
  for (const char c : name) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7E || c == '\\') {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

bool ParsePackageDirectory(const uint8_t* data, size_t size, std::vector<TPackageEntry>* entries,
                           std::string* error) {
  entries->clear();
  auto fail = [&](const char* why) {
    entries->clear();
    if (error) *error = why;
    return false;
  };
  if (size < 8 || std::memcmp(data, kPackageMagic, 4) != 0) return fail("no package header");
  const uint32_t count = ReadU32(data + 4);
  // Bounds the reserve below by the real file size: 26 bytes leave 18 after the header, room for
  // at most two entries.
  if (count > (size - 8) / kMinEntrySize) return fail("entry count larger than the file");
  entries->reserve(count);
  size_t pos = 8;
  for (uint32_t i = 0; i < count; ++i) {
    // pos never passes size, so the subtraction cannot wrap; each check comes before the bytes it
    // covers are read.
    if (size - pos < 1) return fail("directory truncated");
    const size_t nameLength = data[pos++];
    if (size - pos < nameLength + 8) return fail("directory truncated");
    TPackageEntry entry;
    entry.name.assign(reinterpret_cast<const char*>(data + pos), nameLength);
    pos += nameLength;
    entry.offset = ReadU32(data + pos);
    entry.size = ReadU32(data + pos + 4);
    pos += 8;
    // Summed in 64 bits, since 0xFFFFFFFF plus 2 would wrap to 1 in 32 bits and pass.
    if (static_cast<uint64_t>(entry.offset) + entry.size > size)
      return fail("entry past the end of the file");
    if (!IsPlainEntryName(entry.name)) {
      const std::string why = "entry name not a plain relative path: \"" + EscapeEntryName(entry.name) + "\"";
      return fail(why.c_str());
    }
    entries->push_back(std::move(entry));
  }
  return true;
}

TFileMapData::~TFileMapData() {
  if (mData) munmap(const_cast<uint8_t*>(mData), mSize);
}

// Call it on a fresh object: a second call would replace mData without unmapping the first view.
// As view starts as MAP_FAILED, a failed fstat, a non-regular file and an empty one all end in the
// same false return.
bool TFileMapData::Map(const char* path) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  void* view = MAP_FAILED;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    view = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (view == MAP_FAILED) return false;
  mData = static_cast<const uint8_t*>(view);
  mSize = static_cast<size_t>(st.st_size);
  return true;
}

bool TFileMapHandler::Open(const TString& name) {
  // Dropped first, so a failed Open leaves no stale mapping: GetData then gives null and GetSize
  // 0.
  mMap.reset();
  mName = name;
  const TResolvedName target = ResolveName(name, true);
  if (target.kind != TResolvedName::kDisk) return false;
  auto map = std::make_shared<TFileMapData>();
  if (!map->Map(target.path.CStr())) return false;
  mMap = std::move(map);
  return true;
}

void RegisterPackageFolder(const TString& folder) {
  TDirScan scan;
  if (!scan.Open(folder)) return;
  TString name;
  while (scan.Next(&name, nullptr)) {
    if (std::strstr(name.CStr(), ".znp")) OpenPackage(TString("::assets/") + name);
  }
}

bool OpenPackage(const TString& name) {
  const TResolvedName target = ResolveName(name, true);
  if (target.kind != TResolvedName::kDisk) return false;  // no such file: skipped quietly

  TFileMapHandler handler;
  if (!handler.Open(name)) {
    struct stat st;
    // An empty file cannot be mapped; like any file without the magic it is not a package.
    if (stat(target.path.CStr(), &st) == 0 && st.st_size == 0) return false;
    LogMessage("Failed to open flat file %s", name.CStr());
    return false;
  }
  if (handler.GetSize() < 4 || std::memcmp(handler.GetData(), kPackageMagic, 4) != 0) return false;

  std::vector<TPackageEntry> entries;
  std::string error;
  if (!ParsePackageDirectory(handler.GetData(), handler.GetSize(), &entries, &error)) {
    LogMessage("Damaged package %s refused: %s", EscapeEntryName(name.CStr()).c_str(), error.c_str());
    return false;
  }

  int number = 0;
  {
    std::lock_guard<std::mutex> guard(Packages().lock);
    auto& handlers = Packages().handlers;
    // Starts one past the last index, which means append; a handler already stored under this name
    // puts its own index here instead.
    number = static_cast<int>(handlers.size());
    for (size_t i = 0; i < handlers.size(); ++i) {
      if (handlers[i].GetName() == name) number = static_cast<int>(i);
    }
    if (number == static_cast<int>(handlers.size()))
      handlers.push_back(handler);
    else
      handlers[number] = handler;
  }
  // Runs after the handler is stored, so a name that resolves to this number already finds its
  // mapping. The package lock is released by now and is not held together with the name map's
  // lock. Of two entries with the same key, the later wins.
  for (const TPackageEntry& entry : entries) {
    SetNameEntry(TString(entry.name.c_str()), TResolvedName::Package(number, entry.offset, entry.size));
  }
  return true;
}

std::shared_ptr<const TFileMapData> GetPackageView(int package) {
  std::lock_guard<std::mutex> guard(Packages().lock);
  auto& handlers = Packages().handlers;
  if (package < 0 || package >= static_cast<int>(handlers.size())) return nullptr;
  return handlers[package].GetMap();
}

int GetPackageCount() {
  std::lock_guard<std::mutex> guard(Packages().lock);
  return static_cast<int>(Packages().handlers.size());
}

// Views handed out by GetPackageView stay mapped until their holders let go. Package targets in
// the name map are not removed here, and numbering starts again from 0.
void ClosePackages() {
  std::lock_guard<std::mutex> guard(Packages().lock);
  Packages().handlers.clear();
}
