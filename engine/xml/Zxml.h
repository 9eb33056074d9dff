// The compressed XML form: "ZXML", u32 packed size, u32 plain size (both
// little-endian), then one zlib stream of the plain text. Every reader of an
// XML file or the string table accepts it in place of plain text.
//
// Sizes in a header are outside input: they are checked against the bytes that
// are really there and against kZxmlMaxPlainSize before anything is allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr size_t kZxmlHeaderSize = 12;
// The largest plain text accepted when unpacking (the engine's XML files are small).
inline constexpr uint32_t kZxmlMaxPlainSize = 64u << 20;

// True when the bytes begin with the "ZXML" magic.
bool IsZxml(const void* data, size_t size);

// Inflates a whole ZXML buffer into `plain`. False, with the reason logged and
// `plain` empty, when the header or the stream is damaged or the sizes disagree.
bool ZxmlUnpack(const void* data, size_t size, std::string* plain);

// Packs a plain text into the ZXML form (best compression).
std::string ZxmlPack(const std::string& plain);
