// The check a cabinet passes before anything of it is written: every entry name a
// plain relative path, no two entries in one place, a bounded size, and the game's
// program and asset folder present. A cabinet that fails is refused whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/cab/Cabinet.h"

namespace vctl {

inline constexpr char kGameProgram[] = "vantorel";
inline constexpr char kGameAssets[] = "assets";
inline constexpr size_t kMaxCabinetEntries = 4096;
inline constexpr uint64_t kMaxCabinetBytes = 256ull << 20;
inline constexpr size_t kMaxEntryName = 1024;
inline constexpr size_t kMaxNameComponent = 255;

// Turns a stored name into a relative path with '/' between its parts; false when
// the name is not one: split on '/' and '\', it must have parts that are not empty,
// "." or "..", of printable ASCII without ':', at most kMaxNameComponent bytes each
// and kMaxEntryName in all.
bool EntryPath(const std::string& stored, std::string* path);

// The bytes the decompressor makes to extract every entry in directory order:
// each entry before its place in its folder, or behind the previous entry of
// another folder, costs its folder decompressed again from the start up to it.
uint64_t DecompressionWork(const std::vector<cab::Entry>& entries);
// True when that work stays within kMaxCabinetBytes; false with the reason.
bool WorkIsBounded(const std::vector<cab::Entry>& entries, std::string* error);

// Checks the whole directory (names, sizes and the work of extracting it); on success `paths` holds each
// entry's path, in order. False with the reason otherwise.
bool CheckCabinet(const std::vector<cab::Entry>& entries, std::vector<std::string>* paths,
                  uint64_t* totalBytes, std::string* error);

}  // namespace vctl
