// Byte patches of cabinets made by gcab, for hostile cases: entry names and
// declared sizes carry no checksum, so a name or size can be replaced in place; a
// flipped data byte fails its block's checksum.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace cabtest {

inline bool ReadBytes(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  *bytes = s.str();
  return static_cast<bool>(in);
}

inline bool WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  return static_cast<bool>(out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())));
}

// Where the stored name `name` starts in its file record, or npos.
inline size_t FindName(const std::string& bytes, const std::string& name) {
  return bytes.find(name + '\0');
}

// Replaces the stored entry name `from` with `to` of the same length.
inline bool ReplaceName(std::string* bytes, const std::string& from, const std::string& to) {
  const size_t at = FindName(*bytes, from);
  if (at == std::string::npos || from.size() != to.size()) return false;
  bytes->replace(at, to.size(), to);
  return true;
}

// Sets the declared size of the entry stored as `name` (16 bytes before the name).
inline bool SetDeclaredSize(std::string* bytes, const std::string& name, uint32_t size) {
  const size_t at = FindName(*bytes, name);
  if (at == std::string::npos || at < 16) return false;
  for (int i = 0; i < 4; ++i) (*bytes)[at - 16 + static_cast<size_t>(i)] = static_cast<char>(size >> (8 * i));
  return true;
}

// Flips a byte of the last data block.
inline void DamageData(std::string* bytes) {
  (*bytes)[bytes->size() - 2] ^= 0x5a;
}

}  // namespace cabtest
