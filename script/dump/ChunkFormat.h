// The compiled-chunk byte layout, read and written over a plain description
// of the prototypes. The script machine converts its own prototypes to and
// from ChunkProto (see Dump.cpp / Undump.cpp); everything about bytes, byte
// order and bounds lives here, with no dependency on the machine.
//
// Layout: a 22-byte header, then the main function; numbers are doubles,
// ints and sizes 4 bytes, all in the byte order the header states.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace script {

inline constexpr uint8_t kChunkConstNil = 0;
inline constexpr uint8_t kChunkConstNumber = 3;
inline constexpr uint8_t kChunkConstString = 4;
inline constexpr uint8_t kChunkConstWide = 9;
inline constexpr size_t kChunkHeaderSize = 22;

struct ChunkConstant {
  uint8_t type = kChunkConstNil;
  double number = 0;
  std::string text;     // kChunkConstString
  std::u16string wide;  // kChunkConstWide
};

struct ChunkLocal {
  std::string name;
  int32_t startPc = 0;
  int32_t endPc = 0;
};

struct ChunkProto {
  std::string source;  // always filled; written only where it differs from the parent's
  int32_t lineDefined = 0;
  uint8_t upvalueCount = 0;
  uint8_t paramCount = 0;
  uint8_t isVararg = 0;
  uint8_t maxStack = 0;
  std::vector<int32_t> lines;
  std::vector<ChunkLocal> locals;
  std::vector<std::string> upvalueNames;
  std::vector<ChunkConstant> constants;
  std::vector<ChunkProto> protos;
  std::vector<uint32_t> code;
};

// Receives the chunk one field or block at a time, in order.
using ChunkSink = std::function<void(const void* data, size_t size)>;

// Writes the header and the prototype tree little-endian, or big-endian when
// asked (the reader takes either).
void WriteChunk(const ChunkProto& main, const ChunkSink& sink, bool bigEndian = false);

// Reads a whole chunk. `name` is the display name used in messages (already
// stripped of '@' or '='); an absent main source becomes `fallbackSource`.
// Every count is checked against the bytes that remain before anything is
// allocated. Returns an empty string on success, else the error message.
std::string ReadChunk(const uint8_t* data, size_t size, const std::string& name,
                      const std::string& fallbackSource, ChunkProto& out);

// The display name of a chunk name in undump messages.
std::string ChunkDisplayName(const char* chunkName);

}  // namespace script
