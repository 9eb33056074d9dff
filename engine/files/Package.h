// The asset package ("ZNPK", extension ".znp"): a directory of named entries at
// the start of the file, followed by the entries' bytes. Every package found at
// start-up is mapped read-only and whole; its entries enter the name map as
// package targets, and reading an entry later copies straight from the view.
//
// Layout, all integers little-endian:
//   "ZNPK", u32 count, count x { u8 name length, name bytes, u32 offset, u32 size }, data.
// Offsets count from the start of the file.
//
// A package is untrusted input: the whole directory is checked against the file's
// size and every entry name is checked before any name is registered, and a
// damaged package is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/TString.h"

inline constexpr char kPackageMagic[4] = {'Z', 'N', 'P', 'K'};

struct TPackageEntry {
  std::string name;  // as stored, '/' between folders
  uint32_t offset = 0;
  uint32_t size = 0;
};

// True for a name an entry may carry: a plain relative path of printable
// characters, "/" between folders. Refused: an empty name, a leading "/", a ".."
// folder, a ':' (no logical prefix such as "user:" or "::" can be posed as),
// a backslash and control bytes (NUL included).
bool IsPlainEntryName(const std::string& name);
// The name fit for a log line or a listing: control bytes, bytes above 126 and
// backslashes are written as \xNN.
std::string EscapeEntryName(const std::string& name);

// Reads and checks a package directory held in `data`. On failure `error` says
// what is wrong and `entries` is left empty.
bool ParsePackageDirectory(const uint8_t* data, size_t size, std::vector<TPackageEntry>* entries,
                           std::string* error);

// A read-only mapping of a whole file; unmapped when the last holder lets go.
class TFileMapData {
 public:
  TFileMapData() = default;
  ~TFileMapData();
  TFileMapData(const TFileMapData&) = delete;
  TFileMapData& operator=(const TFileMapData&) = delete;

  bool Map(const char* path);
  const uint8_t* GetData() const { return mData; }
  size_t GetSize() const { return mSize; }

 private:
  const uint8_t* mData = nullptr;
  size_t mSize = 0;
};

// One opened package: its mapping and its logical name.
class TFileMapHandler {
 public:
  virtual ~TFileMapHandler() = default;

  // Maps the file of a logical name ("::" raw paths or names of the map).
  bool Open(const TString& name);
  const uint8_t* GetData() const { return mMap ? mMap->GetData() : nullptr; }
  size_t GetSize() const { return mMap ? mMap->GetSize() : 0; }
  std::shared_ptr<const TFileMapData> GetMap() const { return mMap; }
  const TString& GetName() const { return mName; }

 private:
  std::shared_ptr<const TFileMapData> mMap;
  TString mName;
};

// Opens every file of `folder` whose name contains ".znp", as "::assets/" + its name.
void RegisterPackageFolder(const TString& folder);
// Maps a package and enters its entries in the name map. Opening a name again
// reuses its package number. Returns false when the package was not opened.
bool OpenPackage(const TString& name);
// The mapping of a package number, or null. Safe from any thread; the mapping
// stays valid while the returned pointer is held, even if the package is reopened.
std::shared_ptr<const TFileMapData> GetPackageView(int package);
int GetPackageCount();
// Drops every package (process exit and tests).
void ClosePackages();
