// Logical file names: every file of the program is opened by a name such as
// "levels/003.aml", "user:prefs.dat" or "::assets/settings.xml", never by a raw
// disk path. Start-up fills one name map from the asset folder (package entries
// and loose files) and the per-user and all-users folders; a name then resolves
// through the map, or through its "user:", "common:", "desktop:" or "::" prefix.
//
// Keys of the map are lower-case. Disk paths keep each file's own spelling, since
// Linux file names are case-sensitive.
//
// Thread safety: the map is guarded by a lock, so a streaming thread may resolve
// names while the main thread caches new ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/TString.h"

// What a logical name resolves to. The kind says what the target is, never the
// spelling of the path: a disk path that begins with '&' or '@' is a disk path.
struct TResolvedName {
  enum Kind { kNone, kDisk, kMemory, kPackage };

  Kind kind = kNone;
  TString path;                   // kDisk: the disk path
  const void* address = nullptr;  // kMemory: the block (owned by whoever registered it)
  int package = -1;               // kPackage: the package number
  uint32_t offset = 0;            // kPackage: first byte of the entry in the package file
  uint32_t size = 0;              // kMemory, kPackage: number of bytes

  static TResolvedName Disk(const TString& path);
  static TResolvedName Memory(const void* address, uint32_t size);
  static TResolvedName Package(int package, uint32_t offset, uint32_t size);

  bool IsValid() const { return kind != kNone; }
  // The printable form: the disk path, "&address,size" or "@package:offset,size".
  TString ToString() const;
};

// Folder roots for "user:", "common:" and "desktop:", without a trailing '/'.
// The platform layer sets them once at start-up.
void SetFileFolders(const TString& userFolder, const TString& commonFolder, const TString& desktopFolder);
TString GetUserFolder();
TString GetCommonFolder();
TString GetDesktopFolder();

// Selects "firstpeek.txt" instead of "final.txt" as the exclusion file.
void SetFirstPeek(bool on);

// Fills the exclusion set and the map: the exclusion file of the current folder,
// then "assets" (packages first, then loose files), then the per-user and
// all-users folders.
void BuildNameMap();
// Adds one folder's packages and files; keys are `prefix` + the relative path.
void ScanFolder(const TString& folder, const TString& prefix);
// Reads whitespace-separated exclusion names; "-*" empties the set. True when "-*" was met.
bool ParseExclusions(const char* text, bool insert);
// True when the key is not in the exclusion set.
bool IsAllowed(const TString& key);

// The typed resolution of a logical name; kind kNone when it does not resolve.
TResolvedName ResolveName(const TString& name, bool forReading);
// The printable form of ResolveName; empty when the name does not resolve.
TString ResolvePath(const TString& name, bool forReading);

// Steps through the keys that begin with `prefix`, in key order. `cursor` holds
// the last key returned (empty to start). Without `withSubfolders`, keys in
// subfolders below the prefix are skipped. False when no further key exists.
bool EnumerateNames(const TString& prefix, TString* cursor, bool withSubfolders);

// Direct access to the map, for package and memory-file registration.
void SetNameEntry(const TString& key, const TResolvedName& target);
void RemoveNameEntry(const TString& key);
// Empties the map and the exclusion set (engine shutdown and tests).
void ClearNameMap();
