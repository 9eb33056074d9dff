/*
 * Walks the bytes once: Utf8CharLength sizes the character at each position, and AsPlainText
 * copies, escapes or replaces it by that size.
 */
#include "game/frontend/widgets/OutsideText.h"

#include <string>

int Utf8CharLength(const char* text, int i, int length) {
  const auto lead = static_cast<unsigned char>(text[i]);
  int need = 0;
  unsigned min = 0;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF)
    need = 1, min = 0x80;
  else if (lead >= 0xE0 && lead <= 0xEF)
    need = 2, min = 0x800;
  else if (lead >= 0xF0 && lead <= 0xF4)
    need = 3, min = 0x10000;
  else
    return 1;
  // A character cut off by the end of the text counts as a stray byte.
  if (i + need >= length) return 1;
  unsigned code = lead & (0x3F >> need);
  for (int k = 1; k <= need; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return 1;
    code = code << 6 | (next & 0x3F);
  }
  // Rejects overlong forms, surrogates and codes past U+10FFFF: E0 80 80 decodes to 0, below its
  // minimum 0x800.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 1;
  return need + 1;
}

TString AsPlainText(const TString& text) {
  const char* s = text.CStr();
  const int length = text.Length();
  std::string out;
  for (int i = 0; i < length;) {
    const int n = Utf8CharLength(s, i, length);
    const auto c = static_cast<unsigned char>(s[i]);
    // Only this one byte is consumed, so a whole character right after it is still found.
    if (n == 1 && c >= 0x80) {
      out += '?';
    } else if (n == 1) {
      if (c == '<' || c == '>' || c == '\\') out += '\\';
      out += static_cast<char>(c);
    } else {
      out.append(s + i, n);
    }
    i += n;
  }
  return TString(out.c_str());
}
