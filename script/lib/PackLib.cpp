// Binary packing: `string.pack` builds a byte string from a format of codes,
// `string.unpack` reads one back. Codes may carry a repeat count; '<', '>'
// and '=' switch the byte order, 'w' makes the next string code wide, and
// '@N[:F]' pads a field to N bytes with the byte F.
#include <cctype>
#include <climits>
#include <cstring>
#include <string>

#include "script/aux/NumberCast.h"
#include "script/lauxlib.h"
#include "script/lib/LibUtil.h"
#include "script/lib/TextCodec.h"

namespace {

using script::TruncateToInt32OrZero;
using script::TruncateToInt64;

// Reads a decimal count at p (advancing it); -1 when there is none.
long ReadCount(const char*& p, const char* end) {
  if (p >= end || !std::isdigit(static_cast<unsigned char>(*p))) return -1;
  long n = 0;
  while (p < end && std::isdigit(static_cast<unsigned char>(*p))) {
    // Once n reaches INT_MAX / 10, further digits are read but dropped, which keeps the result
    // within int range: ten nines give 999999999.
    if (n < INT_MAX / 10) n = n * 10 + (*p - '0');
    p++;
  }
  return n;
}

[[noreturn]] void BadCode(lua_State* L, char code) {
  char msg[] = "bad code `?'";
  msg[10] = code;
  luaL_argerror(L, 1, msg);
}

bool IsStringCode(char c) {
  // strchr also finds the closing NUL of its string, so a NUL code must be ruled out first.
  return c != '\0' && std::strchr("zpPaA", c) != nullptr;
}

// ---------------------------------------------------------------- pack

class Packer {
 public:
  explicit Packer(lua_State* L) : mL(L) {}

  // Appends the low `bytes` bytes of v in the current byte order and drops the rest. 0x0102 in two
  // bytes gives 02 01, or 01 02 when mBigEndian is set.
  void Unsigned(uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      const int shift = 8 * (mBigEndian ? bytes - 1 - i : i);
      mOut.push_back(static_cast<char>((v >> shift) & 0xFF));
    }
  }

  // Writes the length prefix if the code has one, then the text. The prefix counts units, not
  // bytes: a three-unit wide string under 'P' gets the prefix 3 and then 6 bytes. 'A' writes
  // neither prefix nor terminator, so the reader must supply the length.
  void String(char code, bool wide, int arg) {
    size_t len;
    const char* bytes;
    // Declared outside the branch because `bytes` may point into it until the append below.
    std::string units;
    if (wide) {
      const lua_WChar* w = luaL_checklwstring(mL, arg, &len);
      for (size_t i = 0; i < len; ++i) {
        const uint16_t u = w[i];
        units.push_back(static_cast<char>(mBigEndian ? u >> 8 : u & 0xFF));
        units.push_back(static_cast<char>(mBigEndian ? u & 0xFF : u >> 8));
      }
      bytes = units.data();
    } else {
      bytes = luaL_checklstring(mL, arg, &len);
    }
    switch (code) {
      case 'p':
        Unsigned(len & 0xFF, 1);
        break;
      case 'P':
        Unsigned(len & 0xFFFF, 2);
        break;
      case 'a':
        Unsigned(len & 0xFFFFFFFFu, 4);
        break;
      default:
        break;
    }
    mOut.append(bytes, wide ? 2 * len : len);
    if (code == 'z') mOut.append(wide ? 2 : 1, '\0');
  }

  void Number(char code, int arg) {
    const lua_Number n = luaL_checknumber(mL, arg);
    switch (code) {
      case 'f':
        Unsigned(script::SingleBits(n), 4);
        break;
      case 'd':
      case 'n': {
        uint64_t bits;
        std::memcpy(&bits, &n, 8);
        Unsigned(bits, 8);
        break;
      }
      // Unsigned keeps only the low bytes of the converted value: a converted 300 under 'c' is
      // stored as 44.
      case 'c':
        Unsigned(static_cast<uint64_t>(TruncateToInt64(n)), 1);
        break;
      case 'b':
        Unsigned(static_cast<uint32_t>(TruncateToInt32OrZero(n)), 1);
        break;
      case 'h':
        Unsigned(static_cast<uint64_t>(TruncateToInt64(n)), 2);
        break;
      case 'H':
        Unsigned(static_cast<uint32_t>(TruncateToInt32OrZero(n)), 2);
        break;
      default:
        Unsigned(static_cast<uint64_t>(TruncateToInt64(n)), 4);
        break;  // i l I L
    }
  }

  // '@': closes the open field (padding it) or opens one of `size` bytes.
  void Field(long size, long fill) {
    // A missing fill byte arrives as -1 and leaves mFill alone, so a byte set once also serves
    // later fields.
    if (fill >= 0) mFill = static_cast<char>(fill & 0xFF);
    if (mFieldOpen) {
      const size_t written = mOut.size() - mFieldStart;
      // With "@8p@" and the text abc, 4 bytes are written and 4 fill bytes follow. Content longer
      // than the field is left uncut.
      if (written < mFieldSize) mOut.append(mFieldSize - written, mFill);
      mFieldOpen = false;
    } else if (size > 0) {
      mFieldOpen = true;
      mFieldStart = mOut.size();
      mFieldSize = static_cast<size_t>(size);
    }
  }

  lua_State* mL;
  std::string mOut;
  bool mBigEndian = false;

 private:
  bool mFieldOpen = false;
  size_t mFieldStart = 0;
  size_t mFieldSize = 0;
  char mFill = 0;
};

}  // namespace

// Walks the format once, with `arg` as the next Lua argument. Value codes consume one argument per
// repeat; the other codes consume none.
int str_pack(lua_State* L) {
  size_t fl;
  const char* p = luaL_checklstring(L, 1, &fl);
  const char* end = p + fl;
  Packer packer(L);
  int arg = 2;
  bool wide = false;
  while (p < end) {
    const char code = *p++;
    if (code == '@') {
      const long size = ReadCount(p, end);
      long fill = -1;
      if (p < end && *p == ':') {
        p++;
        fill = ReadCount(p, end);
      }
      packer.Field(size, fill);
      continue;
    }
    long count = ReadCount(p, end);
    if (count <= 0) count = 1;
    switch (code) {
      case ' ':
      case ',':
        // This continues the outer loop and so skips the reset of `wide`: "w,z" and "w>z" still
        // write a wide string.
        continue;
      case '<':
      case '=':
        packer.mBigEndian = false;
        continue;
      case '>':
        packer.mBigEndian = true;
        continue;
      case 'w':
        wide = true;
        continue;
      case 'B':
        for (long i = 0; i < count; ++i, ++arg) {
          if (!lua_isboolean(L, arg)) luaL_error(L, "expected a boolean");
          packer.Unsigned(lua_toboolean(L, arg) ? 1 : 0, 1);
        }
        break;
      case 'f':
      case 'd':
      case 'n':
      case 'c':
      case 'b':
      case 'h':
      case 'H':
      case 'i':
      case 'l':
      case 'I':
      case 'L':
        for (long i = 0; i < count; ++i) packer.Number(code, arg++);
        break;
      default:
        if (!IsStringCode(code)) BadCode(L, code);
        for (long i = 0; i < count; ++i) packer.String(code, wide, arg++);
        break;
    }
    // 'w' lasts for one value code of whatever kind: in "wiz" the 'i' uses it up and the string is
    // narrow, while "wz2" writes two wide strings.
    wide = false;
  }
  lua_pushlstring(L, packer.mOut.data(), packer.mOut.size());
  return 1;
}

// ---------------------------------------------------------------- unpack

namespace {

// Reads items from a borrowed byte range, with mPos as the cursor. mPos must never exceed mLen, or
// Left() would wrap around; str_unpack clamps the start, and the reads check sizes before they
// move the cursor.
class Unpacker {
 public:
  Unpacker(lua_State* L, const char* s, size_t len, size_t pos) : mL(L), mS(s), mLen(len), mPos(pos) {}

  size_t Left() const { return mLen - mPos; }
  size_t Position() const { return mPos; }

  // Reads at a given offset without checking bounds or moving mPos, so callers must check first.
  // Going through unsigned char keeps bytes of 0x80 and above from sign-extending over the others.
  uint64_t Unsigned(size_t at, int bytes) const {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) {
      const int shift = 8 * (mBigEndian ? bytes - 1 - i : i);
      v |= static_cast<uint64_t>(static_cast<unsigned char>(mS[at + static_cast<size_t>(i)])) << shift;
    }
    return v;
  }

  // Each Read pushes one item and returns true, or pushes nothing and
  // returns false when the data cannot complete it.
  bool Number(char code);
  // `count` matters only to 'A', as the length in units; for the other codes str_unpack does the
  // repeating.
  bool String(char code, bool wide, long count);

  bool mBigEndian = false;

 private:
  void PushText(size_t at, size_t units, bool wide);

  lua_State* mL;
  const char* mS;
  size_t mLen;
  size_t mPos;
};

bool Unpacker::Number(char code) {
  int size = 4;
  switch (code) {
    case 'd':
    case 'n':
      size = 8;
      break;
    case 'c':
    case 'b':
    case 'B':
      size = 1;
      break;
    case 'h':
    case 'H':
      size = 2;
      break;
    default:
      break;
  }
  // Checked before the cursor moves, so a short read leaves mPos at the start of the item.
  if (Left() < static_cast<size_t>(size)) return false;
  const uint64_t raw = Unsigned(mPos, size);
  mPos += static_cast<size_t>(size);
  lua_Number n;
  switch (code) {
    case 'f': {
      const uint32_t bits = static_cast<uint32_t>(raw);
      float f;
      std::memcpy(&f, &bits, 4);
      n = f;
      break;
    }
    case 'd':
    case 'n':
      std::memcpy(&n, &raw, 8);
      break;
    // The narrowing cast restores the sign: byte 0xFF reads as -1 under 'c' and as 255 under 'b'.
    case 'c':
      n = static_cast<int8_t>(raw);
      break;
    case 'B':
      lua_pushboolean(mL, raw != 0);
      return true;
    case 'h':
      n = static_cast<int16_t>(raw);
      break;
    case 'i':
    case 'l':
      n = static_cast<int32_t>(raw);
      break;
    default:
      n = static_cast<lua_Number>(raw);
      break;  // b H I L
  }
  lua_pushnumber(mL, n);
  return true;
}

void Unpacker::PushText(size_t at, size_t units, bool wide) {
  if (!wide) {
    lua_pushlstring(mL, mS + at, units);
    return;
  }
  // Units are assembled byte by byte, since `at` may be odd and the byte order may differ from the
  // machine's.
  std::u16string w(units, u'\0');
  for (size_t i = 0; i < units; ++i) w[i] = static_cast<char16_t>(Unsigned(at + 2 * i, 2));
  lua_pushlwstring(mL, reinterpret_cast<const lua_WChar*>(w.data()), units);
}

// Works on the local `at` and stores mPos only on success, so a string cut short leaves the cursor
// before its length prefix.
bool Unpacker::String(char code, bool wide, long count) {
  const size_t unit = wide ? 2 : 1;
  size_t at = mPos;
  size_t units;
  if (code == 'z') {
    units = 0;
    // Stops at a zero unit or when no whole unit is left; text without a terminator still counts
    // as read. From ab, NUL, c it takes 2 units and the cursor moves to 3.
    while (at + unit * (units + 1) <= mLen && Unsigned(at + unit * units, static_cast<int>(unit)) != 0)
      units++;
    const size_t textEnd = at + unit * units;
    PushText(at, units, wide);
    mPos = (textEnd + unit <= mLen) ? textEnd + unit : textEnd;  // skip the terminator when present
    return true;
  }
  if (code == 'A') {
    units = static_cast<size_t>(count);
  } else {
    const int prefix = code == 'p' ? 1 : code == 'P' ? 2 : 4;
    if (Left() < static_cast<size_t>(prefix)) return false;
    units = static_cast<size_t>(Unsigned(at, prefix));
    at += static_cast<size_t>(prefix);
  }
  // Dividing the remaining bytes avoids an overflow of unit * units when the prefix is huge.
  if ((mLen - at) / unit < units) return false;
  PushText(at, units, wide);
  mPos = at + unit * units;
  return true;
}

}  // namespace

int str_unpack(lua_State* L) {
  size_t len, fl;
  const char* s = luaL_checklstring(L, 1, &len);
  const char* p = luaL_checklstring(L, 2, &fl);
  const char* end = p + fl;
  long init = luaL_optlong(L, 3, 1);
  // Turns the 1-based start into an offset: 3 becomes 2, anything below 1 starts at the first
  // byte, and a start past the end leaves nothing to read.
  init = init < 1 ? 0 : init - 1;
  if (init > static_cast<long>(len)) init = static_cast<long>(len);
  Unpacker unpacker(L, s, len, static_cast<size_t>(init));
  const int base = lua_gettop(L);
  bool wide = false;
  bool done = false;
  // Running out of data is not an error: the loop ends, the rest of the format goes unread, and
  // the items read so far are returned.
  while (p < end && !done) {
    const char code = *p++;
    long count = ReadCount(p, end);
    if (count <= 0) count = 1;
    switch (code) {
      case ' ':
      case ',':
        continue;
      case '<':
      case '=':
        unpacker.mBigEndian = false;
        continue;
      case '>':
        unpacker.mBigEndian = true;
        continue;
      case 'w':
        wide = true;
        continue;
      case 'A':
        luaL_checkstack(L, 1, "too many results");
        done = !unpacker.String(code, wide, count);
        break;
      case 'f':
      case 'd':
      case 'n':
      case 'c':
      case 'b':
      case 'B':
      case 'h':
      case 'H':
      case 'i':
      case 'l':
      case 'I':
      case 'L':
        for (long i = 0; i < count && !done; ++i) {
          luaL_checkstack(L, 1, "too many results");
          done = !unpacker.Number(code);
        }
        break;
      default:
        if (!IsStringCode(code)) BadCode(L, code);
        for (long i = 0; i < count && !done; ++i) {
          luaL_checkstack(L, 1, "too many results");
          done = !unpacker.String(code, wide, count);
        }
        break;
    }
    wide = false;
  }
  // The next position is known only after reading, so it is pushed last and then moved below the
  // items. Unpacking "i" from 4 bytes returns 5, then the number.
  lua_pushnumber(L, static_cast<lua_Number>(unpacker.Position() + 1));
  lua_insert(L, base + 1);
  return lua_gettop(L) - base;
}
