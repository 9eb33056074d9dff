// Number/text conversions and the small helpers every part of the machine shares.
#include "script/core/Object.h"

#include "script/aux/NumberCast.h"
#include "script/core/Do.h"
#include "script/core/State.h"
#include "script/core/Strings.h"
#include "script/core/Vm.h"

#include <charconv>
#include <cmath>
#include <string>

namespace script {

// Converts numbers to and from text and integers, compares raw values, and builds messages and
// chunk names. Byte text is checked by hand and then converted by from_chars, while wide text is
// accumulated digit by digit. Message formatting collects its output in a std::string, passes
// numbers through luaO_number2str, and pushes the result as a script string. The nil below is
// shared by its users, so nothing may write to it.
const Value luaO_nilobject = {{nullptr}, LUA_TNIL};

std::int64_t luaO_toint64(lua_Number n) { return TruncateToInt64(n); }

int luaO_toint(lua_Number n)
{
  // Negated so that NaN, which fails both comparisons, also lands here and gives 0. 1e10 becomes
  // 2147483647.
  if (!(n > -2147483648.0 && n < 2147483648.0))
    return n > 0 ? 2147483647 : (n < 0 ? -2147483647 - 1 : 0);
  return static_cast<int>(n);
}

// Writes at most 31 characters plus the zero and returns the length without it. One third gives
// 0.33333333333333.
int luaO_number2str(lua_Number n, char* buff)
{
  // to_chars with a precision formats like printf's "%.14g" in the C locale.
  auto res = std::to_chars(buff, buff + 31, n, std::chars_format::general, 14);
  *res.ptr = '\0';
  return static_cast<int>(res.ptr - buff);
}

static bool isCSpace(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
static bool isDigit(int c) { return c >= '0' && c <= '9'; }

bool luaO_str2d(const char* s, std::size_t len, lua_Number* result)
{
  // Accept exactly what strtod would read as a decimal number in the C locale,
  // followed only by blanks; hex, inf and nan are not numbers here.
  std::size_t i = 0;
  while (i < len && isCSpace(static_cast<unsigned char>(s[i])))
    i++;
  std::size_t start = i;
  bool neg = false;
  if (i < len && (s[i] == '+' || s[i] == '-')) {
    // The sign is kept apart because from_chars does not accept a leading plus.
    neg = s[i] == '-';
    i++;
  }
  std::size_t numStart = i;
  int digits = 0;
  while (i < len && isDigit(s[i]))
    i++, digits++;
  if (i < len && s[i] == '.') {
    i++;
    while (i < len && isDigit(s[i]))
      i++, digits++;
  }
  // Digits on either side of the point are enough: "5." and ".5" pass, "." does not.
  if (digits == 0)
    return false;
  if (i < len && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < len && (s[j] == '+' || s[j] == '-'))
      j++;
    // The exponent counts only if a digit follows. In "3e" the e stays unread and the length check
    // below rejects the text.
    if (j < len && isDigit(s[j])) {
      while (j < len && isDigit(s[j]))
        j++;
      i = j;
    }
  }
  std::size_t numEnd = i;
  while (i < len && isCSpace(static_cast<unsigned char>(s[i])))
    i++;
  // The whole text must be used up, so "12 x" fails. *result is left untouched on failure.
  if (i != len)
    return false;
  (void)start;
  double v = 0;
  auto res = std::from_chars(s + numStart, s + numEnd, v, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    // strtod gives HUGE_VAL or 0 here; keep that.
    v = std::strtod(std::string(s + numStart, numEnd - numStart).c_str(), nullptr);
  } else if (res.ec != std::errc() || res.ptr != s + numEnd) {
    return false;
  }
  *result = neg ? -v : v;
  return true;
}

static int hexValue(int c)
{
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// Moves one index through an optional sign or 0x prefix, the digits, a fraction and an exponent,
// adding each part to v. Blanks are accepted only at the end.
bool luaO_wstr2d(const lua_WChar* s, std::size_t len, lua_Number* result)
{
  std::size_t i = 0;
  bool consumed = false;
  bool neg = false;
  double v = 0;
  // Gives -1 past the end, which matches no digit or sign, so the loops below need no bounds
  // checks.
  auto at = [&](std::size_t k) { return k < len ? static_cast<int>(s[k]) : -1; };
  auto readExp = [&](double base) {
    // optional sign and decimal digits; scales v by base^exp
    bool eneg = false;
    if (at(i) == '+' || at(i) == '-') {
      eneg = at(i) == '-';
      i++;
    }
    int e = 0;
    while (isDigit(at(i))) {
      // Further digits are skipped once e reaches 100000, so e never exceeds 999999 and cannot
      // overflow.
      if (e < 100000)
        e = e * 10 + (at(i) - '0');
      i++;
    }
    double scale = std::pow(base, e);
    v = eneg ? v / scale : v * scale;
  };
  // The binary exponent is read only after a point: 0x1F.8p1 gives 31, then 31.5 with the fraction
  // 8/16, then 63 after scaling by 2.
  if (at(0) == '0' && (at(1) == 'x' || at(1) == 'X')) {
    i = 2;
    consumed = true;
    while (hexValue(at(i)) >= 0)
      v = v * 16 + hexValue(at(i++));
    if (at(i) == '.') {
      i++;
      double w = 1.0 / 16;
      while (hexValue(at(i)) >= 0) {
        v += hexValue(at(i++)) * w;
        w /= 16;
      }
      if (at(i) == 'p' || at(i) == 'P') {
        i++;
        readExp(2.0);
      }
    }
  } else {
    if (at(i) == '+' || at(i) == '-') {
      neg = at(i) == '-';
      i++;
      consumed = true;
    }
    while (isDigit(at(i))) {
      v = v * 10 + (at(i++) - '0');
      consumed = true;
    }
    if (at(i) == '.') {
      i++;
      consumed = true;
      double w = 0.1;
      while (isDigit(at(i))) {
        v += (at(i++) - '0') * w;
        w /= 10;
      }
    }
    if (at(i) == 'e' || at(i) == 'E') {
      i++;
      consumed = true;
      readExp(10.0);
    }
  }
  // Empty or purely unrelated text is a failure, not zero.
  if (!consumed)
    return false;
  while (i < len && s[i] < 256 && isCSpace(s[i]))
    i++;
  if (i != len)
    return false;
  *result = neg ? -v : v;
  return true;
}

// Compares without calling any handler. Different tags are never equal, NaN differs from itself,
// and collectable objects are equal only if they are the same object.
bool luaO_rawequalObj(const Value* a, const Value* b)
{
  if (a->tt != b->tt)
    return false;
  switch (a->tt) {
  case LUA_TNIL:
    return true;
  case LUA_TNUMBER:
    return a->n == b->n;
  case LUA_TBOOLEAN:
    return a->b == b->b;
  case LUA_TLIGHTUSERDATA:
    return a->p == b->p;
  default:
    return a->gc == b->gc;
  }
}

int luaO_log2(unsigned int x)
{
  // Starting at -1 makes 0 come out as -1. For 10 the shifts give 5, 2, 1, 0, so the result is 3.
  int l = -1;
  while (x) {
    x >>= 1;
    l++;
  }
  return l;
}

// Packs a size into a 3-bit value and a shift count, rounding up so that the decoded size is never
// too small. For 100 the steps are 50, 25, 13, 7 with m = 4, giving 39, which decodes to 7 << 4 =
// 112. x must not be negative.
int luaO_encodehint(int x)
{
  // Unsigned, so rounding up the largest int does not overflow.
  unsigned int u = static_cast<unsigned int>(x);
  int m = 0;
  while (u >= 8) {
    u = (u + 1) >> 1;
    m++;
  }
  return (m << 3) | static_cast<int>(u);
}

static void pushText(lua_State* L, const std::string& s)
{
  setsvalue(L->top, luaS_newlstr(L, s.data(), s.size()));
  incr_top(L);
}

const char* luaO_pushvfstring(lua_State* L, const char* fmt, va_list args)
{
  std::string out;
  char buff[32];
  for (const char* p = fmt; *p; p++) {
    // A '%' at the very end has no letter after it and is copied as it is.
    if (*p != '%' || p[1] == '\0') {
      out += *p;
      continue;
    }
    switch (*++p) {
    case 's': {
      const char* s = va_arg(args, const char*);
      out += s ? s : "(null)";
      break;
    }
    case 'c':
      out += static_cast<char>(va_arg(args, int));
      break;
    case 'd':
      // An int has at most ten digits, so the 14 significant digits print it exactly.
      luaO_number2str(static_cast<lua_Number>(va_arg(args, int)), buff);
      out += buff;
      break;
    case 'f':
      luaO_number2str(va_arg(args, double), buff);
      out += buff;
      break;
    case '%':
      out += '%';
      break;
    // An unknown letter is copied together with its '%', and no argument is consumed.
    default:
      out += '%';
      out += *p;
      break;
    }
  }
  pushText(L, out);
  // The pointer leads into the string just pushed, so it is good only while that string is kept
  // alive.
  return tsvalue(L->top - 1)->data();
}

const char* luaO_pushfstring(lua_State* L, const char* fmt, ...)
{
  va_list args;
  va_start(args, fmt);
  const char* s = luaO_pushvfstring(L, fmt, args);
  va_end(args);
  return s;
}

// "=name" is shown as it is, "@path" keeps the end of a long path, and other sources show their
// first line in quotes. bufflen must be larger than 17, as the subtractions below are unsigned.
void luaO_chunkid(char* out, const char* source, int bufflen)
{
  const std::size_t room = static_cast<std::size_t>(bufflen);
  if (*source == '=') {
    std::snprintf(out, room, "%s", source + 1);
    return;
  }
  if (*source == '@') {
    const char* rest = source + 1;
    std::size_t l = std::strlen(rest);
    // With 60 bytes, 52 characters are kept; the dots and the zero bring that to 56.
    std::size_t keep = room - 8;
    if (l > keep)
      std::snprintf(out, room, "...%s", rest + l - keep);
    else
      std::snprintf(out, room, "%s", rest);
    return;
  }
  std::size_t lineLen = std::strcspn(source, "\n\r");
  // The wrapping text, the dots and the zero need 15 bytes, so a line cut to this length fits.
  std::size_t maxLen = room - 17;
  bool cut = false;
  if (lineLen > maxLen) {
    lineLen = maxLen;
    cut = true;
  }
  // Text after the first line also earns the dots, so a two-line chunk starting with x=1 shows as
  // [string "x=1..."].
  if (source[lineLen] != '\0')
    cut = true;
  std::snprintf(out, room, "[string \"%.*s%s\"]", static_cast<int>(lineLen), source, cut ? "..." : "");
}

} // namespace script
