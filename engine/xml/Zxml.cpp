/*
 * Packs text behind a 12-byte header and unpacks it again. ZxmlUnpack tests the magic, the packed
 * size and the plain size in that order, then inflates in a single call into a buffer of exactly
 * the announced size. Its failures all go through Refuse, which empties the output, so a caller
 * never sees half a text. ZxmlPack writes with AppendU32 the same layout that ReadU32 takes apart.
 */
#include "engine/xml/Zxml.h"

#include <zlib.h>

#include <cstring>

#include "engine/core/Log.h"

namespace {

constexpr uint64_t kDeflateMaxRatio = 1032;

// Put together byte by byte, so neither the machine's byte order nor the alignment of `p` matters:
// the bytes 1, 2, 0, 0 give 1 + 2 * 256 = 513.
uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void AppendU32(std::string* out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out->push_back(static_cast<char>((value >> shift) & 0xFF));
}

bool Refuse(std::string* plain, const char* why) {
  plain->clear();
  LogMessage("Compressed XML refused: %s", why);
  return false;
}

}  // namespace

bool IsZxml(const void* data, size_t size) {
  return size >= 4 && data && std::memcmp(data, "ZXML", 4) == 0;
}

bool ZxmlUnpack(const void* data, size_t size, std::string* plain) {
  plain->clear();
  if (!IsZxml(data, size) || size < kZxmlHeaderSize) return Refuse(plain, "header cut short");
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  const uint32_t packedSize = ReadU32(bytes + 4);
  const uint32_t plainSize = ReadU32(bytes + 8);
  // `size` is at least 12 here, so the subtraction cannot wrap around.
  if (packedSize > size - kZxmlHeaderSize) return Refuse(plain, "packed size larger than the data");
  if (plainSize > kZxmlMaxPlainSize) return Refuse(plain, "plain size too large");
  // Deflate cannot expand data by more than about 1032 to 1, so a plain size
  // beyond that is a lie, found before the buffer is allocated.
  if (plainSize > static_cast<uint64_t>(packedSize) * kDeflateMaxRatio + 64)
    return Refuse(plain, "plain size larger than the stream can hold");
  // An empty text is accepted without looking at the stream.
  if (plainSize == 0) return true;

  plain->resize(plainSize);
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return Refuse(plain, "zlib could not start");
  stream.next_in = const_cast<Bytef*>(bytes + kZxmlHeaderSize);
  stream.avail_in = packedSize;
  stream.next_out = reinterpret_cast<Bytef*>(plain->data());
  stream.avail_out = plainSize;
  // Z_FINISH wants the whole stream in one call; one that needs more room than avail_out does not
  // return Z_STREAM_END.
  const int result = inflate(&stream, Z_FINISH);
  const uLong produced = stream.total_out;
  inflateEnd(&stream);
  if (result != Z_STREAM_END) return Refuse(plain, "stream damaged or longer than its plain size");
  if (produced != plainSize) return Refuse(plain, "stream shorter than its plain size");
  return true;
}

std::string ZxmlPack(const std::string& plain) {
  // compressBound gives the worst case for the buffer; compress2 then replaces packedSize with the
  // real size, which the header and the final append use.
  uLongf packedSize = compressBound(plain.size());
  std::string packed(packedSize, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
            reinterpret_cast<const Bytef*>(plain.data()), plain.size(), Z_BEST_COMPRESSION);
  std::string out = "ZXML";
  AppendU32(&out, static_cast<uint32_t>(packedSize));
  AppendU32(&out, static_cast<uint32_t>(plain.size()));
  out.append(packed.data(), packedSize);
  return out;
}
