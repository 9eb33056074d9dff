/*
 * Keeps one table from lower-case logical names to disk, memory or package targets, with the
 * exclusion set and the folder roots beside it. BuildNameMap loads the exclusions, then
 * ScanFolderAt walks the folders and adds keys through SetNameEntry. ResolveName looks in the
 * table first and falls back to the name's prefix, where ResolveInRoot caches what it finds.
 */
#include "engine/files/LogicalNames.h"

#include <unistd.h>

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "engine/files/Package.h"
#include "engine/files/TDirScan.h"

namespace {

// The map keeps plain std::string copies: TString's reference count is not
// atomic, so values handed to another thread are always fresh strings.
struct Target {
  TResolvedName::Kind kind = TResolvedName::kNone;
  std::string path;
  const void* address = nullptr;
  int package = -1;
  uint32_t offset = 0;
  uint32_t size = 0;
};

// One lock guards all the fields. It is not recursive, so code holding it must not call IsAllowed,
// SetNameEntry or ResolveName, which take it again; BuildNameMap and ResolveName therefore work on
// copies of the roots.
struct NameState {
  std::mutex lock;
  std::map<std::string, Target> map;
  std::set<std::string> excluded;
  std::string userRoot, commonRoot, desktopRoot;
  bool firstPeek = false;
};

NameState& State() {
  static NameState state;
  return state;
}

// Folders nested deeper than this are not scanned (guards against link loops).
constexpr int kMaxScanDepth = 32;
constexpr long kMaxExclusionFileSize = 100000;

// The cast to unsigned char is needed because std::tolower is undefined for negative values other
// than EOF.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool StartsWith(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

Target ToTarget(const TResolvedName& r) {
  Target t;
  t.kind = r.kind;
  t.path = r.path.CStr();
  t.address = r.address;
  t.package = r.package;
  t.offset = r.offset;
  t.size = r.size;
  return t;
}

TResolvedName FromTarget(const Target& t) {
  TResolvedName r;
  r.kind = t.kind;
  r.path = TString(t.path.c_str());
  r.address = t.address;
  r.package = t.package;
  r.offset = t.offset;
  r.size = t.size;
  return r;
}

// A name below a folder root may not climb out of it: no absolute part and no
// ".." component.
bool IsContainedRelativePath(const std::string& rest) {
  if (rest.empty() || rest[0] == '/') return false;
  size_t start = 0;
  // Each pass takes one component between slashes. "a/../b" and "a/.." are refused, while "a/..b"
  // passes because its second component has three characters.
  while (start <= rest.size()) {
    size_t end = rest.find('/', start);
    if (end == std::string::npos) end = rest.size();
    if (rest.compare(start, end - start, "..") == 0 && end - start == 2) return false;
    start = end + 1;
  }
  return true;
}

// Packages are registered before the loose files, so a loose file found by this call replaces a
// package entry with the same key.
void ScanFolderAt(const std::string& folder, const std::string& prefixIn, int depth) {
  if (depth > kMaxScanDepth) return;
  RegisterPackageFolder(TString(folder.c_str()));

  std::string prefix = Lower(prefixIn);
  std::string keyPath;
  // With a prefix, the key is the prefix plus the names walked so far: "user:" grows to
  // "user:saves/" in a subfolder. Without one, it comes from the folder path: "assets" adds
  // nothing, and "assets/Levels" drops 7 characters to give "levels/". A prefix of "." enters this
  // folder's files under their bare names.
  if (!prefix.empty()) {
    if (prefix == ".") prefix.clear();
  } else {
    const std::string lowerFolder = Lower(folder);
    keyPath = StartsWith(lowerFolder, "assets") ? (lowerFolder.size() > 7 ? lowerFolder.substr(7) : "")
                                                : lowerFolder;
    if (!keyPath.empty()) keyPath += '/';
  }

  TDirScan scan;
  if (!scan.Open(TString(folder.c_str()))) return;
  TString entry;
  bool isFolder = false;
  while (scan.Next(&entry, &isFolder)) {
    const std::string name = entry.CStr();
    const std::string key = prefix + keyPath + Lower(name);
    // An excluded folder key leaves out all loose files below it, because the recursion is not
    // reached.
    if (!IsAllowed(TString(key.c_str()))) continue;
    const std::string path = folder + "/" + name;
    if (!isFolder) {
      SetNameEntry(TString(key.c_str()), TResolvedName::Disk(TString(path.c_str())));
    } else if (!prefix.empty()) {
      ScanFolderAt(path, prefix + Lower(name) + "/", depth + 1);
    } else {
      ScanFolderAt(path, "", depth + 1);
    }
  }
}

// "user:", "common:" and "desktop:" names: a path below the folder root, cached
// in the map once it resolves.
TResolvedName ResolveInRoot(const std::string& name, const std::string& key, size_t prefixLength,
                            const std::string& root, bool forReading) {
  // Cut from the name as typed, not from the key, so the path keeps its capitals: "user:Prefs.dat"
  // with root "/r" gives "/r/Prefs.dat", stored under "user:prefs.dat".
  const std::string rest = name.substr(prefixLength);
  if (root.empty() || !IsContainedRelativePath(rest)) return {};
  const std::string path = root + "/" + rest;
  // For reading, the file must exist and be both readable and writable. Otherwise nothing is
  // checked, so a file yet to be created still resolves.
  if (forReading && access(path.c_str(), R_OK | W_OK) != 0) return {};
  Target target;
  target.kind = TResolvedName::kDisk;
  target.path = path;
  {
    std::lock_guard<std::mutex> guard(State().lock);
    State().map[key] = target;
  }
  return FromTarget(target);
}

}  // namespace

TResolvedName TResolvedName::Disk(const TString& path) {
  TResolvedName r;
  r.kind = kDisk;
  r.path = path;
  return r;
}

TResolvedName TResolvedName::Memory(const void* address, uint32_t size) {
  TResolvedName r;
  r.kind = kMemory;
  r.address = address;
  r.size = size;
  return r;
}

TResolvedName TResolvedName::Package(int package, uint32_t offset, uint32_t size) {
  TResolvedName r;
  r.kind = kPackage;
  r.package = package;
  r.offset = offset;
  r.size = size;
  return r;
}

TString TResolvedName::ToString() const {
  switch (kind) {
    case kDisk:
      return path;
    case kMemory:
      return TString::Format("&%lu,%lu", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(address)),
                             static_cast<unsigned long>(size));
    case kPackage:
      return TString::Format("@%d:%ld,%ld", package, static_cast<long>(offset), static_cast<long>(size));
    case kNone:
      break;
  }
  return TString();
}

void SetFileFolders(const TString& userFolder, const TString& commonFolder, const TString& desktopFolder) {
  std::lock_guard<std::mutex> guard(State().lock);
  State().userRoot = userFolder.CStr();
  State().commonRoot = commonFolder.CStr();
  State().desktopRoot = desktopFolder.CStr();
}

TString GetUserFolder() {
  std::lock_guard<std::mutex> guard(State().lock);
  return TString(State().userRoot.c_str());
}

TString GetCommonFolder() {
  std::lock_guard<std::mutex> guard(State().lock);
  return TString(State().commonRoot.c_str());
}

TString GetDesktopFolder() {
  std::lock_guard<std::mutex> guard(State().lock);
  return TString(State().desktopRoot.c_str());
}

void SetFirstPeek(bool on) {
  std::lock_guard<std::mutex> guard(State().lock);
  State().firstPeek = on;
}

void BuildNameMap() {
  std::string userRoot, commonRoot;
  bool firstPeek = false;
  {
    std::lock_guard<std::mutex> guard(State().lock);
    userRoot = State().userRoot;
    commonRoot = State().commonRoot;
    firstPeek = State().firstPeek;
  }
  // The exclusions must be in place before the first scan, because ScanFolderAt consults them as
  // it adds keys. If the file cannot be opened, the set stays as it was.
  if (FILE* f = std::fopen(firstPeek ? "firstpeek.txt" : "final.txt", "rb")) {
    std::string text;
    if (std::fseek(f, 0, SEEK_END) == 0) {
      const long size = std::ftell(f);
      if (size >= 0 && size < kMaxExclusionFileSize) {
        text.resize(static_cast<size_t>(size));
        std::rewind(f);
        text.resize(std::fread(text.data(), 1, text.size(), f));
        ParseExclusions(text.c_str(), true);
      }
    }
    std::fclose(f);
  }
  ScanFolderAt("assets", "", 0);
  // An unset root is skipped, since TDirScan takes an empty folder name as the current folder.
  if (!userRoot.empty()) ScanFolderAt(userRoot, "user:", 0);
  if (!commonRoot.empty()) ScanFolderAt(commonRoot, "common:", 0);
}

void ScanFolder(const TString& folder, const TString& prefix) {
  ScanFolderAt(folder.CStr(), prefix.CStr(), 0);
}

// Tokens take effect in order: with insert true, "a.dat -* B.dat" leaves only "b.dat" and returns
// true. "-*" empties the set in either mode; with insert false, other tokens are removed from it.
// A null text changes nothing.
bool ParseExclusions(const char* text, bool insert) {
  bool clearedAll = false;
  std::lock_guard<std::mutex> guard(State().lock);
  auto& excluded = State().excluded;
  const std::string all = text ? text : "";
  size_t pos = 0;
  while (pos < all.size()) {
    const size_t begin = all.find_first_not_of(" \t\n\r", pos);
    if (begin == std::string::npos) break;
    size_t end = all.find_first_of(" \t\n\r", begin);
    if (end == std::string::npos) end = all.size();
    const std::string token = Lower(all.substr(begin, end - begin));
    pos = end;
    if (token == "-*") {
      excluded.clear();
      clearedAll = true;
    } else if (insert) {
      excluded.insert(token);
    } else {
      excluded.erase(token);
    }
  }
  return clearedAll;
}

bool IsAllowed(const TString& key) {
  std::lock_guard<std::mutex> guard(State().lock);
  return State().excluded.count(Lower(key.CStr())) == 0;
}

// A map hit returns at once, so the exclusion set and the prefix rules matter only for names
// without an entry.
TResolvedName ResolveName(const TString& nameIn, bool forReading) {
  const std::string name = nameIn.CStr();
  const std::string key = Lower(name);
  std::string userRoot, commonRoot, desktopRoot;
  {
    std::lock_guard<std::mutex> guard(State().lock);
    auto& state = State();
    auto it = state.map.find(key);
    if (it != state.map.end() && it->second.kind != TResolvedName::kNone) return FromTarget(it->second);
    if (forReading && !StartsWith(key, "::") && state.excluded.count(key)) return {};
    userRoot = state.userRoot;
    commonRoot = state.commonRoot;
    desktopRoot = state.desktopRoot;
  }
  if (StartsWith(key, "::")) {
    // A raw path needs read access even when forReading is false, and the result is not cached.
    const std::string raw = name.substr(2);
    if (raw.empty() || access(raw.c_str(), R_OK) != 0) return {};
    return TResolvedName::Disk(TString(raw.c_str()));
  }
  if (StartsWith(key, "user:")) return ResolveInRoot(name, key, 5, userRoot, forReading);
  if (StartsWith(key, "common:")) return ResolveInRoot(name, key, 7, commonRoot, forReading);
  if (StartsWith(key, "desktop:")) return ResolveInRoot(name, key, 8, desktopRoot, forReading);
  // "assets/Levels/003.aml" loses 7 characters and is looked up as "levels/003.aml". The inner
  // call passes false, so the exclusion check applies to the full name only.
  if (key.size() > 7 && StartsWith(key, "assets") && (key[6] == '/' || key[6] == '\\'))
    return ResolveName(TString(name.c_str() + 7), false);
  return {};
}

TString ResolvePath(const TString& name, bool forReading) {
  return ResolveName(name, forReading).ToString();
}

bool EnumerateNames(const TString& prefixIn, TString* cursor, bool withSubfolders) {
  const std::string prefix = Lower(prefixIn.CStr());
  const std::string last = cursor ? cursor->CStr() : "";
  std::lock_guard<std::mutex> guard(State().lock);
  const auto& map = State().map;
  // Keys are sorted, so those sharing a prefix are adjacent and the first mismatch ends the walk.
  // If the cursor's key was removed between calls, lower_bound lands on the one after it.
  auto it = map.lower_bound(last.empty() ? prefix : last);
  if (it != map.end() && !last.empty() && it->first == last) ++it;
  for (; it != map.end(); ++it) {
    if (!StartsWith(it->first, prefix.c_str())) return false;
    // The search starts one past the prefix, so a '/' right after it does not count: for prefix
    // "levels", "levels/a.dat" is returned and "levels/x/a.dat" is skipped.
    if (!withSubfolders && it->first.find('/', prefix.size() + 1) != std::string::npos) continue;
    if (cursor) *cursor = TString(it->first.c_str());
    return true;
  }
  return false;
}

void SetNameEntry(const TString& key, const TResolvedName& target) {
  std::lock_guard<std::mutex> guard(State().lock);
  // An existing key is overwritten, so the last registration wins.
  State().map[Lower(key.CStr())] = ToTarget(target);
}

void RemoveNameEntry(const TString& key) {
  std::lock_guard<std::mutex> guard(State().lock);
  State().map.erase(Lower(key.CStr()));
}

void ClearNameMap() {
  std::lock_guard<std::mutex> guard(State().lock);
  State().map.clear();
  State().excluded.clear();
}
