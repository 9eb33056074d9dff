/*
 * Turns a tree of function prototypes into a flat byte stream and back. WriteChunk emits the
 * header and then walks the tree depth first, handing each field to the sink; ReadChunk moves a
 * cursor over the bytes in the same order and fills a ChunkProto. Fields carry no names or
 * offsets, so the writing and reading functions must agree on order and width. The header has to
 * be read first, since it settles whether later numbers are byte-swapped. A read failure is thrown
 * as ChunkError and caught in ReadChunk, which returns its text.
 */
#include "script/dump/ChunkFormat.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace script {

namespace {

constexpr uint8_t kSignature[4] = {0x1B, 'L', 'u', 'a'};
// Major version in the high four bits, minor in the low four: 0x50 is 5.0.
constexpr uint8_t kVersion = 0x50;
constexpr double kTestNumber = 31415926.535897933;
// Deeper nesting than any compiler output; bounds the reader's recursion.
constexpr int kMaxNesting = 200;

struct SizeField {
  uint8_t expected;
  const char* name;
};
constexpr SizeField kSizeFields[8] = {{4, "int"}, {4, "size_t"}, {4, "Instruction"}, {6, "OP"},
                                      {8, "A"},   {9, "B"},      {9, "C"},           {8, "number"}};

constexpr bool kHostLittle = std::endian::native == std::endian::little;

// ---------------------------------------------------------------- writing

class Writer {
 public:
  // On a little-endian host a big-endian request gives true == true and swaps; a little-endian one
  // gives false == true and does not. On a big-endian host the two results trade places.
  Writer(const ChunkSink& sink, bool bigEndian) : mSink(sink), mSwap(bigEndian == kHostLittle) {}

  void Bytes(const void* p, size_t n) { mSink(p, n); }
  void Byte(uint8_t b) { Bytes(&b, 1); }
  template <typename T>
  void Scalar(T v) {
    uint8_t buf[sizeof(T)];
    std::memcpy(buf, &v, sizeof(T));
    if (mSwap) Reverse(buf, sizeof(T));
    Bytes(buf, sizeof(T));
  }
  void Int(int32_t v) { Scalar(v); }
  void Size(uint32_t v) { Scalar(v); }
  void Number(double v) { Scalar(v); }

  // The stored size counts the zero byte: "abc" is stored as 4 and an empty string as 1, which
  // leaves 0 free to mean absent.
  void String(const std::string& s) {
    Size(static_cast<uint32_t>(s.size() + 1));
    Bytes(s.c_str(), s.size() + 1);  // the text and its zero byte
  }
  void AbsentString() { Size(0); }

  void Wide(const std::u16string& w) {
    Int(static_cast<int32_t>(w.size() + 1));
    std::string bytes;
    bytes.reserve(2 * (w.size() + 1));
    // Recovers the byte order asked for, since mSwap came from comparing that order with
    // kHostLittle. Units are then split by shifts, so 0x0041 becomes 00 41 or 41 00 whatever the
    // host.
    const bool big = (mSwap == kHostLittle);
    for (char16_t u : w) {
      bytes.push_back(static_cast<char>(big ? u >> 8 : u & 0xFF));
      bytes.push_back(static_cast<char>(big ? u & 0xFF : u >> 8));
    }
    bytes.append(2, '\0');
    Bytes(bytes.data(), bytes.size());
  }

  void Function(const ChunkProto& f, const std::string* parentSource);

  static void Reverse(uint8_t* p, size_t n) {
    for (size_t i = 0; i < n / 2; ++i) std::swap(p[i], p[n - 1 - i]);
  }

 private:
  const ChunkSink& mSink;
  bool mSwap;
};

void Writer::Function(const ChunkProto& f, const std::string* parentSource) {
  // parentSource is null for the main function, which therefore writes its source in full. A
  // nested function with its parent's source costs only a zero size.
  if (parentSource && *parentSource == f.source)
    AbsentString();
  else
    String(f.source);
  Int(f.lineDefined);
  Byte(f.upvalueCount);
  Byte(f.paramCount);
  Byte(f.isVararg);
  Byte(f.maxStack);
  Int(static_cast<int32_t>(f.lines.size()));
  for (int32_t line : f.lines) Int(line);
  Int(static_cast<int32_t>(f.locals.size()));
  for (const ChunkLocal& l : f.locals) {
    String(l.name);
    Int(l.startPc);
    Int(l.endPc);
  }
  Int(static_cast<int32_t>(f.upvalueNames.size()));
  for (const std::string& n : f.upvalueNames) String(n);
  Int(static_cast<int32_t>(f.constants.size()));
  for (const ChunkConstant& k : f.constants) {
    Byte(k.type);
    switch (k.type) {
      case kChunkConstNumber:
        Number(k.number);
        break;
      case kChunkConstString:
        String(k.text);
        break;
      case kChunkConstWide:
        Wide(k.wide);
        break;
      default:
        break;
    }
  }
  Int(static_cast<int32_t>(f.protos.size()));
  for (const ChunkProto& p : f.protos) Function(p, &f.source);
  Int(static_cast<int32_t>(f.code.size()));
  for (uint32_t i : f.code) Scalar(i);
}

// ---------------------------------------------------------------- reading

struct ChunkError {
  std::string message;
};

class Reader {
 public:
  Reader(const uint8_t* data, size_t size, const std::string& name)
      : mPos(data), mEnd(data + size), mName(name) {}

  [[noreturn]] void Fail(const std::string& message) const { throw ChunkError{message}; }
  [[noreturn]] void Truncated() const { Fail("unexpected end of file in " + mName); }

  size_t Remaining() const { return static_cast<size_t>(mEnd - mPos); }

  // The cursor moves only here. n is compared with the bytes left, not added to mPos first, so a
  // huge length cannot form a pointer past the end.
  const uint8_t* Take(size_t n) {
    if (n > Remaining()) Truncated();
    const uint8_t* p = mPos;
    mPos += n;
    return p;
  }
  uint8_t Byte() { return *Take(1); }

  template <typename T>
  T Scalar() {
    uint8_t buf[sizeof(T)];
    // Copied out because a value may start at any address in the chunk, and so that swapping
    // leaves the input untouched.
    std::memcpy(buf, Take(sizeof(T)), sizeof(T));
    if (mSwap) Writer::Reverse(buf, sizeof(T));
    T v;
    std::memcpy(&v, buf, sizeof(T));
    return v;
  }

  int32_t Int() {
    const int32_t v = Scalar<int32_t>();
    if (v < 0) Fail("bad integer in " + mName);
    return v;
  }

  // A count of items each at least `minBytes` long, checked against what is
  // left so a forged count cannot make the reader allocate.
  size_t Count(size_t minBytes) {
    const size_t n = static_cast<size_t>(Int());
    // Division avoids the overflow that n * minBytes could have: with 100 bytes left and 12 per
    // item the limit is 8, so 9 fails.
    if (minBytes && n > Remaining() / minBytes) Truncated();
    return n;
  }

  // Returns false for an absent string.
  bool String(std::string& out) {
    const uint32_t size = Scalar<uint32_t>();
    if (size == 0) return false;
    const uint8_t* p = Take(size);
    out.assign(reinterpret_cast<const char*>(p), size - 1);
    return true;
  }

  void Wide(std::u16string& out) {
    // Count(2) has already proved that 2 * count bytes remain. A zero count leaves early, as count
    // - 1 would wrap round.
    const size_t count = Count(2);
    out.clear();
    if (count == 0) return;
    const uint8_t* p = Take(2 * count);
    out.resize(count - 1);
    // Units are little-endian in a little-endian chunk and the other way round
    // in a big-endian one, whatever the host is.
    for (size_t i = 0; i + 1 < count; ++i) {
      const uint16_t lo = p[2 * i], hi = p[2 * i + 1];
      out[i] = static_cast<char16_t>(mBigEndianChunk ? (lo << 8 | hi) : (hi << 8 | lo));
    }
  }

  void Header();
  void Function(ChunkProto& f, const std::string& parentSource, int depth);

 private:
  void Constants(ChunkProto& f);

  const uint8_t* mPos;
  const uint8_t* mEnd;
  const std::string& mName;
  bool mSwap = false;
  bool mBigEndianChunk = false;
};

std::string Format(const char* fmt, const std::string& name, int a, int b, int c, int d) {
  char buf[512];
  std::snprintf(buf, sizeof buf, fmt, name.c_str(), a, b, c, d);
  return buf;
}

void Reader::Header() {
  if (Remaining() < sizeof kSignature || std::memcmp(mPos, kSignature, sizeof kSignature) != 0)
    Fail("bad signature in " + mName);
  Take(sizeof kSignature);
  const uint8_t version = Byte();
  if (version > kVersion)
    Fail(Format("%s too new: read version %d.%d; expected at most %d.%d", mName, version >> 4, version & 15,
                kVersion >> 4, kVersion & 15));
  if (version < kVersion)
    Fail(Format("%s too old: read version %d.%d; expected at least %d.%d", mName, version >> 4, version & 15,
                kVersion >> 4, kVersion & 15));
  const uint8_t order = Byte();
  // Any nonzero order byte means little-endian. mSwap must be set before the test number below,
  // the first multi-byte value that is swapped.
  mBigEndianChunk = (order == 0);
  mSwap = (order != 0) != kHostLittle;
  for (const SizeField& field : kSizeFields) {
    const uint8_t read = Byte();
    if (read != field.expected) {
      char buf[256];
      std::snprintf(buf, sizeof buf, "virtual machine mismatch in %s: size of %s is %d but read %d",
                    mName.c_str(), field.name, field.expected, read);
      Fail(buf);
    }
  }
  const double test = Scalar<double>();
  // The negated comparison also catches NaN, and the range check keeps the cast to int64_t
  // defined. Only the whole part is compared: 31415926.53 truncates to 31415926.
  if (!(std::fabs(test) < 4e9) || static_cast<int64_t>(test) != 31415926)
    Fail("unknown number format in " + mName);
}

void Reader::Constants(ChunkProto& f) {
  const size_t n = Count(1);
  f.constants.resize(n);
  for (ChunkConstant& k : f.constants) {
    k.type = Byte();
    switch (k.type) {
      case kChunkConstNil:
        break;
      case kChunkConstNumber:
        k.number = Scalar<double>();
        break;
      case kChunkConstString:
        if (!String(k.text)) k.text.clear();
        break;
      case kChunkConstWide:
        Wide(k.wide);
        break;
      default: {
        char buf[256];
        std::snprintf(buf, sizeof buf, "bad constant type (%d) in %s", k.type, mName.c_str());
        Fail(buf);
      }
    }
  }
}

void Reader::Function(ChunkProto& f, const std::string& parentSource, int depth) {
  // The main function has depth 0, so depth 200 is still accepted and 201 fails.
  if (depth > kMaxNesting) Fail("function nesting too deep in " + mName);
  // Filled before the nested functions are read, because they inherit it in turn.
  if (!String(f.source)) f.source = parentSource;
  f.lineDefined = Int();
  f.upvalueCount = Byte();
  f.paramCount = Byte();
  f.isVararg = Byte();
  f.maxStack = Byte();

  f.lines.resize(Count(4));
  for (int32_t& line : f.lines) line = Int();

  // 12 bytes is a local with an absent name: a size and two ints of 4 bytes each.
  f.locals.resize(Count(12));
  for (ChunkLocal& l : f.locals) {
    if (!String(l.name)) l.name.clear();
    l.startPc = Int();
    l.endPc = Int();
  }

  const size_t upNames = Count(4);
  // No names at all is accepted; otherwise there must be one for each upvalue.
  if (upNames != 0 && upNames != f.upvalueCount) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "bad nupvalues in %s: read %d; expected %d", mName.c_str(),
                  static_cast<int>(upNames), f.upvalueCount);
    Fail(buf);
  }
  f.upvalueNames.resize(upNames);
  for (std::string& n : f.upvalueNames)
    if (!String(n)) n.clear();

  Constants(f);

  // The smallest nested function takes well over 30 bytes.
  f.protos.resize(Count(30));
  for (ChunkProto& p : f.protos) Function(p, f.source, depth + 1);

  f.code.resize(Count(4));
  for (uint32_t& i : f.code) i = Scalar<uint32_t>();
}

}  // namespace

void WriteChunk(const ChunkProto& main, const ChunkSink& sink, bool bigEndian) {
  Writer w(sink, bigEndian);
  w.Bytes(kSignature, sizeof kSignature);
  w.Byte(kVersion);
  w.Byte(bigEndian ? 0 : 1);
  for (const SizeField& field : kSizeFields) w.Byte(field.expected);
  w.Number(kTestNumber);
  w.Function(main, nullptr);
}

std::string ReadChunk(const uint8_t* data, size_t size, const std::string& name,
                      const std::string& fallbackSource, ChunkProto& out) {
  Reader r(data, size, name);
  try {
    r.Header();
    r.Function(out, fallbackSource, 0);
  } catch (const ChunkError& e) {
    // Drops the part of the tree already filled, so a failed read leaves an empty prototype.
    // Exceptions other than ChunkError pass through.
    out = ChunkProto();
    return e.message;
  }
  return std::string();
}

// A name starting with 0x1B is compiled code used as its own name, so a fixed text replaces it.
// "@main.lua" gives "main.lua".
std::string ChunkDisplayName(const char* chunkName) {
  if (chunkName[0] == '@' || chunkName[0] == '=') return chunkName + 1;
  if (chunkName[0] == 0x1B) return "binary string";
  return chunkName;
}

}  // namespace script
