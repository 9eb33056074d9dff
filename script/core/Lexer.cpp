// The lexer. Characters are bytes, or 16-bit units in a UTF-16 chunk; the
// token text collects in the scratch buffer as bytes (units for wide strings).
#include "script/core/Lexer.h"

#include "script/core/Do.h"
#include "script/core/Object.h"
#include "script/core/Parser.h"
#include "script/core/Strings.h"

#include <cstdio>

namespace script {

namespace {

// Turns input characters into tokens on demand. luaX_setinput primes `current` with one unread
// character; luaX_next then hands over a stored lookahead token or runs llex, which picks a reader
// by `current`. The readers share the scratch buffer and leave `current` on the first character
// after their token. luaX_init must run before names are scanned, because keywords are recognised
// by the mark it puts on their strings. The names below are indexed by token minus FIRST_RESERVED,
// so they must keep the order of the RESERVED enum.
const char* const kTokenNames[] = {
  "and", "break", "continue", "do", "else", "elseif", "end", "false", "for", "function", "if", "in",
  "local", "nil", "not", "or", "repeat", "return", "then", "true", "until", "while",
  "*name", "..", "...", "==", ">=", "<=", "~=", "*number", "*string", "*wstring", "<<", ">>", "<eof>"};

// Two below the largest int, so linenumber can pass the limit by one and be reported before it
// overflows.
constexpr int kMaxLines = 2147483645;

bool isAlpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isAlnum(int c) { return isAlpha(c) || isDigit(c); }
// Gives 0 to 15, or -1 for other characters, so the digit loops can stop on the sign.
int hexDigit(int c)
{
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

inline void next(LexState* ls) { ls->current = zgetc(ls->z); }

// Grows the buffer before it is full, asking for twice the size plus 32, so that a buffer of size
// 0 also grows. At least two bytes stay spare after each store.
void savebyte(LexState* ls, int c)
{
  if (ls->nbuff + 2 >= ls->buff->size)
    luaZ_openspace(ls->L, ls->buff, ls->buff->size * 2 + 32);
  ls->buff->buffer[ls->nbuff++] = static_cast<char>(c);
}

// Low byte first, the order read_wstring relies on when it views the bytes as units: 0x263A is
// stored as 3A 26.
void saveunit(LexState* ls, int u)
{
  savebyte(ls, u & 0xFF);
  savebyte(ls, (u >> 8) & 0xFF);
}

inline void save_and_next(LexState* ls)
{
  savebyte(ls, ls->current);
  next(ls);
}

// The token text as a zero-terminated string (for messages).
const char* buffText(LexState* ls)
{
  savebyte(ls, 0);
  // The zero is written but not counted, so the token length is the same after a message is built.
  ls->nbuff--;
  return ls->buff->buffer;
}

// linenumber grows only here. A line break consumed by a plain next would make later line numbers
// too small.
void inclinenumber(LexState* ls)
{
  next(ls); // skip the line break
  ++ls->linenumber;
  luaX_checklimit(ls, ls->linenumber, kMaxLines, "lines in a chunk");
}

// An error inside a token: near the text so far, or <eof> when the chunk
// ended where the token needed more.
[[noreturn]] void lexerror(LexState* ls, const char* msg, bool atEnd = false)
{
  luaX_errorline(ls, msg, atEnd ? "<eof>" : buffText(ls), ls->linenumber);
}

// Shows the code as a number, since the character may not be printable: 7 becomes char(7).
[[noreturn]] void charerror(LexState* ls, const char* msg, int c)
{
  char near[32];
  std::snprintf(near, sizeof near, "char(%d)", c);
  luaX_errorline(ls, msg, near, ls->linenumber);
}

// Reads a long string, or a long comment when seminfo is null. On entry `current` is the second
// '['. Inner [[ ]] pairs nest, counted by cont, so [[a[[b]]c]] yields a[[b]]c.
void read_long(LexState* ls, SemInfo* seminfo)
{
  int cont = 0;
  save_and_next(ls); // second '['
  if (ls->current == '\n')
    inclinenumber(ls); // a line break right after the opening is dropped
  for (;;) {
    switch (ls->current) {
    case EOZ:
      lexerror(ls, seminfo ? "unfinished long string" : "unfinished long comment", true);
    case '[':
      save_and_next(ls);
      if (ls->current == '[') {
        cont++;
        save_and_next(ls);
      }
      break;
    case ']':
      save_and_next(ls);
      if (ls->current == ']') {
        if (cont == 0) {
          save_and_next(ls);
          // The buffer holds both delimiters, the first '[' having been saved by llex: 11 bytes
          // for [[a[[b]]c]] leave 7 after dropping two at each end.
          if (seminfo)
            seminfo->ts = luaS_newlstr(ls->L, ls->buff->buffer + 2, ls->nbuff - 4);
          return;
        }
        cont--;
        save_and_next(ls);
      }
      break;
    case '\n':
      savebyte(ls, '\n');
      inclinenumber(ls);
      if (!seminfo)
        ls->nbuff = 0; // comments need no text
      break;
    default:
      if (seminfo)
        savebyte(ls, ls->current);
      next(ls);
      break;
    }
  }
}

// One escape sequence after the backslash; returns the value, or -1 when the
// escape consumed a line break (which still yields '\n').
int read_escape(LexState* ls, bool wide)
{
  switch (ls->current) {
  case 'a': next(ls); return '\a';
  case 'b': next(ls); return '\b';
  case 'f': next(ls); return '\f';
  case 'n': next(ls); return '\n';
  case 'r': next(ls); return '\r';
  case 't': next(ls); return '\t';
  case 'v': next(ls); return '\v';
  case '\n':
    inclinenumber(ls);
    return '\n';
  // Consumes nothing; the string readers test for EOZ and raise the unfinished string error.
  case EOZ:
    return EOZ;
  // Takes up to two hex digits, or four in a wide string, and stops early at another character:
  // \x41 gives 4 * 16 + 1 = 65. Without a digit the result is the letter x itself.
  case 'x': {
    next(ls);
    int maxDigits = wide ? 4 : 2;
    int value = 0;
    int n = 0;
    while (n < maxDigits && hexDigit(ls->current) >= 0) {
      value = value * 16 + hexDigit(ls->current);
      next(ls);
      n++;
    }
    return n == 0 ? 'x' : value;
  }
  default: {
    // A character with no special meaning stands for itself, which is how escaped quotes and
    // backslashes get into a string.
    if (!isDigit(ls->current)) {
      int c = ls->current;
      next(ls);
      return c;
    }
    int value = 0;
    // At most three decimal digits are read, so \0659 is the character 65 followed by the digit 9.
    for (int i = 0; i < 3 && isDigit(ls->current); i++) {
      value = value * 10 + (ls->current - '0');
      next(ls);
    }
    if (value > 255)
      lexerror(ls, "escape sequence too large");
    return value;
  }
  }
}

// On entry `current` is the opening delimiter, equal to del. It is saved with the text so that an
// error message shows the token as written.
void read_string(LexState* ls, int del, SemInfo* seminfo)
{
  save_and_next(ls);
  while (ls->current != del) {
    switch (ls->current) {
    case EOZ:
      lexerror(ls, "unfinished string", true);
    case '\n':
      lexerror(ls, "unfinished string");
    case '\\': {
      next(ls);
      int c = read_escape(ls, false);
      if (c == EOZ)
        lexerror(ls, "unfinished string", true);
      savebyte(ls, c & 0xFF);
      break;
    }
    default:
      savebyte(ls, ls->current & 0xFF); // a UTF-16 chunk keeps the low byte
      next(ls);
      break;
    }
  }
  save_and_next(ls); // closing delimiter
  // Both delimiters are in the buffer and are cut off here: "ab" occupies 4 bytes and gives a
  // string of length 2.
  seminfo->ts = luaS_newlstr(ls->L, ls->buff->buffer + 1, ls->nbuff - 2);
}

void read_wstring(LexState* ls, SemInfo* seminfo)
{
  // The buffer holds units; the opening quote is the first of them.
  saveunit(ls, '"');
  next(ls);
  while (ls->current != '"') {
    switch (ls->current) {
    case EOZ:
    case '\n':
      lexerror(ls, "unfinished string", ls->current == EOZ);
    case '\\': {
      next(ls);
      int c = read_escape(ls, true);
      if (c == EOZ)
        lexerror(ls, "unfinished string", true);
      saveunit(ls, c);
      break;
    }
    default:
      saveunit(ls, ls->current);
      next(ls);
      break;
    }
  }
  next(ls);
  // Only the opening quote was saved, not the closing one, so one unit is subtracted: L"ab" fills
  // 6 bytes, and 6 / 2 - 1 = 2.
  std::size_t units = ls->nbuff / 2 - 1;
  // The buffer comes from the allocator, so units sit 2-byte aligned.
  auto* text = reinterpret_cast<const lua_WChar*>(ls->buff->buffer + 2);
  seminfo->ts = luaS_newlwstr(ls->L, text, units);
}

void read_hex(LexState* ls, SemInfo* seminfo)
{
  // current is 'x' after a '0' already saved.
  save_and_next(ls);
  std::uint32_t value = 0;
  int digits = 0;
  // Eight digits fill 32 bits exactly, so stopping there keeps value from overflowing.
  while (digits < 8 && hexDigit(ls->current) >= 0) {
    value = value * 16 + static_cast<std::uint32_t>(hexDigit(ls->current));
    save_and_next(ls);
    digits++;
  }
  if (digits == 0)
    lexerror(ls, "malformed number");
  seminfo->r = value;
}

// Only gathers the text; luaO_str2d does the conversion and has the last word on what is valid.
// The first digit, or the leading point, is already in the buffer on entry.
void read_numeral(LexState* ls, bool startsWithPoint, SemInfo* seminfo)
{
  bool pointOrExp = startsWithPoint;
  while (isDigit(ls->current))
    save_and_next(ls);
  if (ls->current == '.' && !startsWithPoint) {
    pointOrExp = true;
    save_and_next(ls);
    // Rejects input such as 1..2, which could mean a decimal point or a concatenation.
    if (ls->current == '.') {
      save_and_next(ls);
      lexerror(ls, "ambiguous syntax (decimal point x string concatenation)");
    }
  } else if (ls->current == '.') {
    save_and_next(ls); // a second point: the conversion below fails
  }
  while (isDigit(ls->current))
    save_and_next(ls);
  if (ls->current == 'e' || ls->current == 'E') {
    pointOrExp = true;
    save_and_next(ls);
    if (ls->current == '+' || ls->current == '-')
      save_and_next(ls);
    // The digits may be absent here; for 3e the conversion leaves the e unread and fails, which
    // gives the error below.
    while (isDigit(ls->current))
      save_and_next(ls);
  }
  if (!luaO_str2d(ls->buff->buffer, ls->nbuff, &seminfo->r))
    lexerror(ls, pointOrExp ? "malformed number" : "malformed integer");
}

// Each pass starts with an empty buffer. Blanks, line breaks and comments loop round for another
// pass, while a token returns. Single-character tokens return their own code, which stays below
// FIRST_RESERVED.
int llex(LexState* ls, SemInfo* seminfo)
{
  for (;;) {
    ls->nbuff = 0;
    switch (ls->current) {
    case '\n':
      inclinenumber(ls);
      continue;
    case '-':
      next(ls);
      if (ls->current != '-')
        return '-';
      next(ls);
      if (ls->current == '[') {
        next(ls);
        if (ls->current == '[') {
          read_long(ls, nullptr);
          continue;
        }
      }
      // Also reached after --[ without a second bracket, which is an ordinary line comment. The
      // line break is left unread so that the next pass counts it.
      while (ls->current != '\n' && ls->current != EOZ)
        next(ls);
      continue;
    case '[':
      next(ls);
      if (ls->current != '[')
        return '[';
      // This bracket was already consumed, so it is saved by hand; read_long expects it when it
      // strips two bytes from the front.
      savebyte(ls, '[');
      read_long(ls, seminfo);
      return TK_STRING;
    case '=':
      next(ls);
      if (ls->current != '=')
        return '=';
      next(ls);
      return TK_EQ;
    case '<':
      next(ls);
      if (ls->current == '=') {
        next(ls);
        return TK_LE;
      }
      if (ls->current == '<') {
        next(ls);
        return TK_SHL;
      }
      return '<';
    case '>':
      next(ls);
      if (ls->current == '=') {
        next(ls);
        return TK_GE;
      }
      if (ls->current == '>') {
        next(ls);
        return TK_SHR;
      }
      return '>';
    case '~':
      next(ls);
      if (ls->current != '=')
        return '~';
      next(ls);
      return TK_NE;
    case '"':
    case '\'':
      read_string(ls, ls->current, seminfo);
      return TK_STRING;
    case '.':
      // Saved before its meaning is known, because in .5 the point belongs to the number's text.
      save_and_next(ls);
      if (ls->current == '.') {
        next(ls);
        if (ls->current == '.') {
          next(ls);
          return TK_DOTS;
        }
        return TK_CONCAT;
      }
      if (!isDigit(ls->current))
        return '.';
      read_numeral(ls, true, seminfo);
      return TK_NUMBER;
    // Leaves `current` alone, so asking again after the end gives TK_EOS again.
    case EOZ:
      return TK_EOS;
    case '\t':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
      next(ls);
      continue;
    default: {
      int c = ls->current;
      if (isDigit(c)) {
        save_and_next(ls);
        if (c == '0' && ls->current == 'x') {
          read_hex(ls, seminfo);
          return TK_NUMBER;
        }
        read_numeral(ls, false, seminfo);
        return TK_NUMBER;
      }
      if (isAlpha(c)) {
        save_and_next(ls);
        if (c == 'L' && ls->current == '"') {
          // Drops the saved L so that the units start at offset 0; one stray byte would shift them
          // and spoil the unit count.
          ls->nbuff = 0;
          read_wstring(ls, seminfo);
          return TK_WSTRING;
        }
        while (isAlnum(ls->current))
          save_and_next(ls);
        // Equal strings share one object, so a keyword comes back as the very string luaX_init
        // marked. The mark maps back to the token: "and" has 1 and gives 257, "while" has 22 and
        // gives 278.
        LString* ts = luaS_newlstr(ls->L, ls->buff->buffer, ls->nbuff);
        if (ts->reserved > 0)
          return ts->reserved - 1 + FIRST_RESERVED;
        seminfo->ts = ts;
        return TK_NAME;
      }
      // Codes from 255 up are refused, which keeps character tokens clear of the reserved range
      // starting at 257.
      if (c > 254)
        charerror(ls, "invalid wide char", c);
      if (c < 32 || c == 127)
        charerror(ls, "invalid control char", c);
      next(ls);
      return c;
    }
    }
  }
}

} // namespace

void luaX_init(lua_State* L)
{
  for (int i = 0; i < NUM_RESERVED; i++) {
    LString* ts = luaS_new(L, kTokenNames[i]);
    // A keyword string must outlive every collection; if it were freed and created again, its
    // reserved mark would be gone.
    luaS_fix(ts);
    // Stored as index plus one, since 0 means an ordinary name.
    ts->reserved = static_cast<std::uint8_t>(i + 1);
  }
}

// buff needs room for two bytes and is used only for single-character tokens; other tokens return
// a pointer into the static table.
const char* luaX_token2str(LexState*, int token, char* buff)
{
  if (token < FIRST_RESERVED) {
    buff[0] = static_cast<char>(token);
    buff[1] = '\0';
    return buff;
  }
  return kTokenNames[token - FIRST_RESERVED];
}

// The limit itself is still allowed; only a larger value raises the syntax error.
void luaX_checklimit(LexState* ls, int val, int limit, const char* msg)
{
  if (val > limit) {
    char text[96];
    std::snprintf(text, sizeof text, "too many %s (limit=%d)", msg, limit);
    luaX_syntaxerror(ls, text);
  }
}

void luaX_errorline(LexState* ls, const char* msg, const char* near, int line)
{
  lua_State* L = ls->L;
  char chunk[LUA_IDSIZE];
  luaO_chunkid(chunk, ls->source->data(), LUA_IDSIZE);
  luaO_pushfstring(L, "%s:%d: %s near `%s'", chunk, line, msg, near);
  luaD_throw(L, LUA_ERRSYNTAX);
}

void luaX_syntaxerror(LexState* ls, const char* msg)
{
  char buff[4];
  const char* near;
  switch (ls->t.token) {
  case TK_NAME:
    near = ls->t.seminfo.ts->data();
    break;
  case TK_STRING:
  case TK_WSTRING:
  case TK_NUMBER:
    near = buffText(ls);
    break;
  default:
    near = luaX_token2str(ls, ls->t.token, buff);
    break;
  }
  luaX_errorline(ls, msg, near, ls->linenumber);
}

// Does not set buff or read a token: the caller must supply buff, then call luaX_next to fill the
// current token.
void luaX_setinput(lua_State* L, LexState* ls, ZIO* z, LString* source, int first)
{
  ls->L = L;
  // TK_EOS in this field means that no lookahead is stored.
  ls->lookahead.token = TK_EOS;
  ls->z = z;
  ls->fs = nullptr;
  ls->linenumber = 1;
  ls->lastline = 1;
  ls->source = source;
  ls->nestlevel = 0;
  ls->nbuff = 0;
  ls->current = first;
  // Skips a first line that starts with '#', but leaves its line break for llex, so the following
  // line is still number 2.
  if (ls->current == '#') {
    while (ls->current != '\n' && ls->current != EOZ)
      next(ls);
  }
}

void luaX_next(LexState* ls)
{
  // Taken before scanning, because llex may move linenumber past several line breaks.
  ls->lastline = ls->linenumber;
  if (ls->lookahead.token != TK_EOS) {
    ls->t = ls->lookahead;
    ls->lookahead.token = TK_EOS;
  } else {
    ls->t.token = llex(ls, &ls->t.seminfo);
  }
}

// Overwrites the slot, so call it at most once between two luaX_next calls or the stored token is
// lost.
void luaX_lookahead(LexState* ls) { ls->lookahead.token = llex(ls, &ls->lookahead.seminfo); }

} // namespace script
