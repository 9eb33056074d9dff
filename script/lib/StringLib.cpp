// The string library on 8-bit strings, also the per-type metatable of
// strings so that every string has its functions as methods.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "script/lauxlib.h"
#include "script/lib/LibUtil.h"
#include "script/lib/Pattern.h"
#include "script/lib/TextCodec.h"
#include "script/lualib.h"

using script::PatternError;
using script::PatternMatcher;

namespace {

// The length is the byte count luaL_checklstring reports, so embedded zero bytes count too.
int str_len(lua_State* L) {
  size_t l;
  luaL_checklstring(L, 1, &l);
  lua_pushnumber(L, static_cast<lua_Number>(l));
  return 1;
}

// Positions are one-based and inclusive, and clamping replaces errors. With a length of 5, a range
// of 0 to 9 becomes 1 to 5 and copies 5 - 1 + 1 = 5 bytes from offset 0. A range that is still
// reversed after clamping gives the empty string.
int str_sub(lua_State* L) {
  size_t l;
  const char* s = luaL_checklstring(L, 1, &l);
  long start = RelativePosition(luaL_checklong(L, 2), l);
  long end = RelativePosition(luaL_optlong(L, 3, -1), l);
  if (start < 1) start = 1;
  if (end > static_cast<long>(l)) end = static_cast<long>(l);
  if (start <= end)
    lua_pushlstring(L, s + start - 1, static_cast<size_t>(end - start + 1));
  else
    lua_pushliteral(L, "");
  return 1;
}

template <int (*Convert)(int)>
int MapBytes(lua_State* L) {
  size_t l;
  const char* s = luaL_checklstring(L, 1, &l);
  std::string out(s, l);
  // The cast to unsigned char is needed because the C character functions are defined only for
  // unsigned char values and EOF; a byte above 127 could otherwise arrive negative. What happens
  // to such bytes depends on the C locale.
  for (char& c : out) c = static_cast<char>(Convert(static_cast<unsigned char>(c)));
  lua_pushlstring(L, out.data(), out.size());
  return 1;
}

int str_lower(lua_State* L) {
  return MapBytes<std::tolower>(L);
}
int str_upper(lua_State* L) {
  return MapBytes<std::toupper>(L);
}

int str_rep(lua_State* L) {
  size_t l;
  luaL_Buffer b;
  const char* s = luaL_checklstring(L, 1, &l);
  int n = luaL_checkint(L, 2);
  if (l == 0) n = 0;  // nothing to repeat, however many times
  luaL_buffinit(L, &b);
  while (n-- > 0) luaL_addlstring(&b, s, l);
  luaL_pushresult(&b);
  return 1;
}

// A position outside 1..l returns no value at all instead of nil or an error, so the empty string
// gives nothing for any position.
int str_byte(lua_State* L) {
  size_t l;
  const char* s = luaL_checklstring(L, 1, &l);
  const long pos = RelativePosition(luaL_optlong(L, 2, 1), l);
  if (pos <= 0 || static_cast<long>(l) < pos) return 0;
  lua_pushnumber(L, static_cast<unsigned char>(s[pos - 1]));
  return 1;
}

int str_char(lua_State* L) {
  const int n = lua_gettop(L);
  std::string out;
  for (int i = 1; i <= n; i++) {
    const int c = luaL_checkint(L, i);
    // Only 0 to 255 survive the round trip through unsigned char: 256 wraps to 0 and -1 to 255, so
    // both differ from c and are rejected under their own argument number.
    luaL_argcheck(L, static_cast<unsigned char>(c) == c, i, "invalid value");
    out.push_back(static_cast<char>(c));
  }
  lua_pushlstring(L, out.data(), out.size());
  return 1;
}

// Writer callback for lua_dump: ud carries the luaL_Buffer of str_dump, and each piece of the
// compiled chunk is appended in the order it arrives.
int AddToBuffer(lua_State*, const void* p, size_t size, void* ud) {
  luaL_addlstring(static_cast<luaL_Buffer*>(ud), static_cast<const char*>(p), size);
  return 1;
}

int str_dump(lua_State* L) {
  luaL_Buffer b;
  luaL_checktype(L, 1, LUA_TFUNCTION);
  // Dropping extra arguments leaves the function on top of the stack, which is where lua_dump
  // looks for it.
  lua_settop(L, 1);
  luaL_buffinit(L, &b);
  if (!lua_dump(L, AddToBuffer, &b)) luaL_error(L, "unable to dump given function");
  luaL_pushresult(&b);
  return 1;
}

// ---------------------------------------------------------------- patterns

// Pushes capture i, or the whole match s..e when the pattern has none.
void PushOneCapture(lua_State* L, const PatternMatcher& m, int i, const char* s, const char* e) {
  // Reached from a "%0" in a gsub replacement, where '0' - '1' gives -1.
  if (i < 0) throw PatternError("invalid capture index");
  m.CheckCaptureForPush(i);
  // After the check above, this holds only for index 0 of a pattern without captures, which stands
  // for the whole match. It must come before CaptureAt, since no capture was recorded in that
  // case.
  if (i >= m.Level()) {
    lua_pushlstring(L, s, static_cast<size_t>(e - s));
    return;
  }
  const PatternMatcher::Capture& c = m.CaptureAt(i);
  // A position capture has no text: its len is a marker, not a size, so it must not reach
  // lua_pushlstring. It yields the one-based offset of init within the subject.
  if (c.len == PatternMatcher::kPosition)
    lua_pushnumber(L, static_cast<lua_Number>(c.init - m.Subject() + 1));
  else
    lua_pushlstring(L, c.init, static_cast<size_t>(c.len));
}

// Pushes every capture (or the whole match when there are none and s is
// given); returns how many.
int PushCaptures(lua_State* L, const PatternMatcher& m, const char* s, const char* e) {
  // Passing a null s suppresses the whole-match fallback. FindBody does so because it has already
  // pushed the match's bounds; gfind and gsub pass s and so get at least one value.
  const int n = (m.Level() == 0 && s) ? 1 : m.Level();
  luaL_checkstack(L, n, "too many captures");
  for (int i = 0; i < n; i++) PushOneCapture(L, m, i, s, e);
  return n;
}

// Runs a pattern function, turning matcher errors into script errors.
template <int (*Body)(lua_State*)>
int WithPatternErrors(lua_State* L) {
  // The text is copied out of the exception so that luaL_error runs after the handler has ended
  // and the exception object is gone. Only PatternError is caught here; anything else passes
  // through.
  std::string message;
  try {
    return Body(L);
  } catch (const PatternError& e) {
    message = e.what();
  }
  luaL_error(L, "%s", message.c_str());
}

int FindBody(lua_State* L) {
  size_t l1, l2;
  const char* s = luaL_checklstring(L, 1, &l1);
  const char* p = luaL_checklstring(L, 2, &l2);
  // Turns the one-based start into an offset and clamps it to 0..l1. An offset equal to l1 is
  // allowed, so an empty match at the very end can still be found.
  long init = RelativePosition(luaL_optlong(L, 3, 1), l1) - 1;
  if (init < 0)
    init = 0;
  else if (init > static_cast<long>(l1))
    init = static_cast<long>(l1);
  if (lua_toboolean(L, 4) || PatternMatcher::IsPlain(p, l2)) {
    if (const char* s2 = PatternMatcher::FindPlain(s + init, l1 - static_cast<size_t>(init), p, l2)) {
      lua_pushnumber(L, static_cast<lua_Number>(s2 - s + 1));
      // The end is inclusive: "lo" in "hello" is found at offset 3, giving 4 and 3 + 2 = 5. An
      // empty needle gives an end one less than its start.
      lua_pushnumber(L, static_cast<lua_Number>(s2 - s + static_cast<long>(l2)));
      return 2;
    }
  } else {
    PatternMatcher m(s, l1, p, l2);
    // The anchor is handled here, not by the matcher: the '^' is skipped and the loop below runs
    // once, at init only.
    const bool anchor = (*p == '^');
    if (anchor) p++;
    const char* s1 = s + init;
    do {
      if (const char* e = m.Match(s1, p)) {
        lua_pushnumber(L, static_cast<lua_Number>(s1 - s + 1));
        // Match returns the position just past the match, and as an offset that equals the
        // one-based inclusive end.
        lua_pushnumber(L, static_cast<lua_Number>(e - s));
        return PushCaptures(L, m, nullptr, nullptr) + 2;
      }
    } while (s1++ < s + l1 && !anchor);
  }
  lua_pushnil(L);
  return 1;
}

// One step of the gfind iterator. The closure's upvalues hold the subject, the pattern and the
// offset where the next search starts; they are the only state between steps. Returning no values
// ends a generic for loop.
int GfindStepBody(lua_State* L) {
  size_t ls, lp;
  const char* s = lua_tostring(L, lua_upvalueindex(1));
  ls = lua_strlen(L, lua_upvalueindex(1));
  const char* p = lua_tostring(L, lua_upvalueindex(2));
  lp = lua_strlen(L, lua_upvalueindex(2));
  PatternMatcher m(s, ls, p, lp);
  for (const char* src = s + static_cast<size_t>(lua_tonumber(L, lua_upvalueindex(3))); src <= s + ls;
       src++) {
    if (const char* e = m.Match(src, p)) {
      // An empty match moves on by one so the iteration always advances.
      lua_pushnumber(L, static_cast<lua_Number>(e - s + (e == src ? 1 : 0)));
      // The saved offset is stored before the captures are pushed. After an empty match at the end
      // it becomes ls + 1, which makes the loop condition fail on the next step.
      lua_replace(L, lua_upvalueindex(3));
      return PushCaptures(L, m, src, e);
    }
  }
  return 0;
}

int str_gfind(lua_State* L) {
  luaL_checkstring(L, 1);
  luaL_checkstring(L, 2);
  // Extra arguments are dropped so that the three values the closure takes are exactly subject,
  // pattern and the starting offset 0, in the order GfindStepBody reads them.
  lua_settop(L, 2);
  lua_pushnumber(L, 0);
  lua_pushcclosure(L, WithPatternErrors<GfindStepBody>, 3);
  return 1;
}

// Appends the replacement of one match s..e: the expanded replacement
// string, or the function's result when it is a string.
void AddReplacement(lua_State* L, luaL_Buffer* b, const PatternMatcher& m, const char* s, const char* e) {
  if (lua_type(L, 3) == LUA_TFUNCTION) {
    // The function is called with the captures, or with the whole match when the pattern has none.
    // One result is requested, and each branch below has to remove it from the stack;
    // luaL_addvalue pops it itself.
    lua_pushvalue(L, 3);
    const int n = PushCaptures(L, m, s, e);
    lua_call(L, n, 1);
    const int t = lua_type(L, -1);
    if (t == LUA_TSTRING || t == LUA_TNUMBER) {
      luaL_addvalue(b);
    } else if (t == LUA_TWSTRING) {
      // A wide string is refused with an error, unlike nil or a table, which simply add nothing.
      luaL_error(L, "invalid replacement value (a %s)", lua_typename(L, t));
    } else {
      lua_pop(L, 1);  // anything else adds nothing
    }
    return;
  }
  size_t l;
  const char* news = lua_tostring(L, 3);
  l = lua_strlen(L, 3);
  for (size_t i = 0; i < l; i++) {
    if (news[i] != '%') {
      luaL_putchar(b, news[i]);
      continue;
    }
    i++;  // news[l] is the terminating zero, so a final '%' reads it
    if (!std::isdigit(static_cast<unsigned char>(news[i]))) {
      // A '%' before a non-digit yields that character, so "%%" gives one '%'. For a final '%', i
      // equals l and nothing is added.
      if (i < l) luaL_putchar(b, news[i]);
      continue;
    }
    // '1' maps to capture index 0, so "%1" is the whole match when the pattern has no captures.
    PushOneCapture(L, m, news[i] - '1', s, e);
    luaL_addvalue(b);
  }
}

int GsubBody(lua_State* L) {
  size_t srcl, lp;
  const char* src = luaL_checklstring(L, 1, &srcl);
  const char* p = luaL_checklstring(L, 2, &lp);
  // The default limit is the number of possible starting points: a subject of 3 bytes has 4,
  // counting its end.
  const int maxN = luaL_optint(L, 4, static_cast<int>(srcl + 1));
  const int rt = lua_type(L, 3);
  luaL_argcheck(L, rt == LUA_TSTRING || rt == LUA_TNUMBER || rt == LUA_TFUNCTION, 3,
                "string or function expected");
  const char* end = src + srcl;
  PatternMatcher m(src, srcl, p, lp);
  const bool anchor = (*p == '^');
  if (anchor) p++;
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  int n = 0;
  while (n < maxN) {
    const char* e = m.Match(src, p);
    if (e) {
      n++;
      AddReplacement(L, &b, m, src, e);
    }
    // A non-empty match jumps past its text; otherwise one byte is copied, so the loop advances
    // even after an empty match. Replacing "x*" by "-" in "ab" gives "-a-b-" and a count of 3: one
    // empty match before each byte and one at the end.
    if (e && e > src)
      src = e;
    else if (src < end)
      luaL_putchar(&b, *src++);
    else
      break;
    if (anchor) break;
  }
  // Copies what was not visited because the limit was reached or the pattern is anchored; after a
  // full scan this adds zero bytes.
  luaL_addlstring(&b, src, static_cast<size_t>(end - src));
  luaL_pushresult(&b);
  lua_pushnumber(L, n);
  return 2;
}

// ---------------------------------------------------------------- format

constexpr char kFormatFlags[] = "-+ #0";
constexpr size_t kMaxFormat = 20;  // '%', flags, width, precision and the letter
// Holds the longest numeric item: "%.99f" of the largest double needs a sign, 309 digits, the
// point and 99 decimals, 410 characters in all. Widths stop at 99, and %s without a precision
// comes here only below 100 bytes.
constexpr size_t kMaxItem = 512;

// Copies one conversion specification (after '%', up to the letter) into
// form; returns the position of the letter.
const char* ScanFormat(lua_State* L, const char* p, const char* end, char* form, bool* hasPrecision) {
  const char* start = p;
  auto digit = [&](const char* q) { return q < end && std::isdigit(static_cast<unsigned char>(*q)); };
  while (p < end && *p && std::strchr(kFormatFlags, *p)) p++;
  // Width and precision take two digits at most; a third one is left unread and caught below, so
  // "%100d" is an error. A leading zero has already been taken as a flag.
  if (digit(p)) p++;
  if (digit(p)) p++;
  if (p < end && *p == '.') {
    p++;
    *hasPrecision = true;
    if (digit(p)) p++;
    if (digit(p)) p++;
  }
  if (digit(p)) luaL_error(L, "invalid format (width or precision too long)");
  const size_t specLen = static_cast<size_t>(p - start);
  // Flags may repeat without limit, so the length is checked before the copy. At most 18
  // characters pass; with '%', "ll", the letter and the terminator that makes 23, within the 24
  // bytes str_format provides.
  if (specLen + 2 > kMaxFormat) luaL_error(L, "invalid format (too long)");
  form[0] = '%';
  std::memcpy(form + 1, start, specLen);
  form[specLen + 1] = '\0';
  return p;
}

// Adds a length modifier before the conversion letter of form.
void WithModifier(char* form, const char* modifier, char letter) {
  std::strcat(form, modifier);
  // The letter overwrites the terminator strcat left, so a new one must follow. "%5" with "ll" and
  // 'd' becomes "%5lld".
  const size_t n = std::strlen(form);
  form[n] = letter;
  form[n + 1] = '\0';
}

// %q: the string between quotes, readable back by the lexer.
void AddQuoted(lua_State* L, luaL_Buffer* b, int arg) {
  size_t l;
  const char* s = luaL_checklstring(L, arg, &l);
  luaL_putchar(b, '"');
  for (size_t i = 0; i < l; i++) {
    switch (s[i]) {
      case '"':
      case '\\':
      case '\n':
        // For a newline, the backslash is followed by the real line break, not by the letter n.
        luaL_putchar(b, '\\');
        luaL_putchar(b, s[i]);
        break;
      case '\r':
        luaL_addlstring(b, "\\r", 2);
        break;
      case '\0':
        // All three digits are written because a decimal escape reads up to three: a shorter "\0"
        // before the character '1' would be read as one escape.
        luaL_addlstring(b, "\\000", 4);
        break;
      default:
        luaL_putchar(b, s[i]);
        break;
    }
  }
  luaL_putchar(b, '"');
}

// The added letters: %B, %Q and %b<letter>. Returns false for other letters.
bool AddExtendedItem(lua_State* L, luaL_Buffer* b, int arg, char letter, const char** strfrmt,
                     const char* end) {
  std::string out;
  switch (letter) {
    case 'B': {
      // Nil is accepted and prints as false, but a missing argument has type LUA_TNONE and raises
      // the type error.
      const int t = lua_type(L, arg);
      if (t != LUA_TBOOLEAN && t != LUA_TNIL) luaL_typerror(L, arg, "boolean");
      out = lua_toboolean(L, arg) ? "true" : "false";
      break;
    }
    case 'Q':
      if (lua_iswstring(L, arg)) {
        script::AppendQuotedWide(out, lua_towstring(L, arg), lua_strlen(L, arg));
      } else {
        size_t l;
        const char* s = luaL_checklstring(L, arg, &l);
        script::AppendQuoted(out, s, l);
      }
      break;
    case 'b': {
      // The field letter follows the 'b' in the format, so the caller's position is advanced past
      // it. The extra test of kind is needed because strchr also finds the terminating zero.
      const char kind = *strfrmt < end ? *(*strfrmt)++ : '\0';
      if (std::strchr("Fbdfw", kind) && kind) script::AppendBinaryField(out, kind, luaL_checknumber(L, arg));
      break;
    }
    default:
      return false;
  }
  luaL_addlstring(b, out.data(), out.size());
  return true;
}

// Copies plain text and expands each specification with the next argument. Most items are printed
// into buff and appended at the bottom of the loop; %q, long %s and the extended letters write to
// the buffer themselves and continue.
int str_format(lua_State* L) {
  int arg = 1;
  size_t sfl;
  const char* strfrmt = luaL_checklstring(L, arg, &sfl);
  const char* end = strfrmt + sfl;
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  while (strfrmt < end) {
    if (*strfrmt != '%') {
      luaL_putchar(&b, *strfrmt++);
      continue;
    }
    if (++strfrmt < end && *strfrmt == '%') {
      luaL_putchar(&b, *strfrmt++);
      continue;
    }
    char form[kMaxFormat + 4];
    char buff[kMaxItem];
    bool hasPrecision = false;
    if (strfrmt + 1 < end && std::isdigit(static_cast<unsigned char>(*strfrmt)) && strfrmt[1] == '$')
      luaL_error(L, "obsolete option (d$) to `format'");
    arg++;
    strfrmt = ScanFormat(L, strfrmt, end, form, &hasPrecision);
    // A '%' at the end of the format leaves no letter; the zero falls to the default case and
    // raises the invalid option error.
    const char letter = strfrmt < end ? *strfrmt++ : '\0';
    switch (letter) {
      case 'c':
        WithModifier(form, "", letter);
        std::snprintf(buff, sizeof buff, form,
                      script::TruncateToInt32OrZero(luaL_checknumber(L, arg)));
        break;
      case 'd':
      case 'i':
        // The "ll" modifier has to match the long long argument, or snprintf would read the wrong
        // size.
        WithModifier(form, "ll", letter);
        std::snprintf(buff, sizeof buff, form,
                      static_cast<long long>(script::TruncateToInt64(luaL_checknumber(L, arg))));
        break;
      case 'o':
      case 'u':
      case 'x':
      case 'X':
        WithModifier(form, "", letter);
        // The cast to unsigned keeps the low bits of the 64-bit value, so with a 32-bit unsigned,
        // -1 prints as ffffffff under %x.
        std::snprintf(
            buff, sizeof buff, form,
            static_cast<unsigned>(static_cast<uint64_t>(script::TruncateToInt64(luaL_checknumber(L, arg)))));
        break;
      case 'e':
      case 'E':
      case 'f':
      case 'g':
      case 'G':
        WithModifier(form, "", letter);
        std::snprintf(buff, sizeof buff, form, luaL_checknumber(L, arg));
        break;
      case 'q':
        AddQuoted(L, &b, arg);
        continue;
      case 's': {
        size_t l;
        const char* s = luaL_checklstring(L, arg, &l);
        // Skipping snprintf loses no padding, since a width cannot exceed 99. With a precision the
        // output is at most 99 bytes and fits buff, however long the string is.
        if (!hasPrecision && l >= 100) {
          lua_pushvalue(L, arg);  // long strings are kept whole
          luaL_addvalue(&b);
          continue;
        }
        WithModifier(form, "", letter);
        std::snprintf(buff, sizeof buff, form, s);
        break;
      }
      default:
        if (AddExtendedItem(L, &b, arg, letter, &strfrmt, end)) continue;
        luaL_error(L, "invalid option to `format'");
    }
    luaL_addlstring(&b, buff, std::strlen(buff));
  }
  luaL_pushresult(&b);
  return 1;
}

// The second argument is required, and any non-zero number selects wide mode. Even then the result
// is pushed as an 8-bit string holding two bytes per character.
int str_lualex(lua_State* L) {
  size_t l;
  const char* s = luaL_checklstring(L, 1, &l);
  const bool wide = luaL_checknumber(L, 2) != 0;
  const std::string out = script::ExpandEscapes(s, l, wide);
  lua_pushlstring(L, out.data(), out.size());
  return 1;
}

// The functions that run the matcher must go through WithPatternErrors, or a PatternError would
// escape as a C++ exception. str_gfind is listed bare because it only builds the closure, whose
// step function is wrapped there.
const luaL_reg kStringFunctions[] = {
    {"len", str_len},       {"sub", str_sub},
    {"lower", str_lower},   {"upper", str_upper},
    {"char", str_char},     {"rep", str_rep},
    {"byte", str_byte},     {"format", str_format},
    {"dump", str_dump},     {"find", WithPatternErrors<FindBody>},
    {"gfind", str_gfind},   {"gsub", WithPatternErrors<GsubBody>},
    {"lualex", str_lualex}, {nullptr, nullptr},
};

const luaL_reg kPackFunctions[] = {
    {"pack", str_pack},
    {"unpack", str_unpack},
    {nullptr, nullptr},
};

}  // namespace

int luaopen_string(lua_State* L) {
  luaL_openlib(L, "string", kStringFunctions, 0);
  lua_pushvalue(L, -1);
  lua_settypemetatable(L, LUA_TSTRING);
  // With a null name luaL_openlib fills the table on top of the stack, so these functions join the
  // same table that was just installed for strings.
  luaL_openlib(L, nullptr, kPackFunctions, 0);
  return 1;
}
