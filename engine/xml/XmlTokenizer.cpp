/*
 * Splits by reading one unit too far and handing back what belongs to the next token. Next gathers
 * a token's undecoded bytes in the shared buffer mRaw through ReadUnit, and PutBack returns the
 * unit that ended the token to the source, where the next call finds it. References are decoded
 * last, after the splitting, so a decoded character can never act as a delimiter.
 */
#include "engine/xml/XmlTokenizer.h"

#include "engine/xml/TGetChar.h"
#include "engine/xml/XmlEscape.h"

namespace {

bool IsBlank(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsMarkup(int c) {
  return c == '<' || c == '>' || c == '=';
}

// A stray continuation byte (0x80 to 0xBF) gives 0 and so forms a unit of its own.
int ContinuationBytes(int lead) {
  if (lead >= 0xF0) return 3;
  if (lead >= 0xE0) return 2;
  if (lead >= 0xC0) return 1;
  return 0;
}

}  // namespace

TXmlTokenizer::Unit TXmlTokenizer::ReadUnit() {
  Unit unit;
  unit.value = mSource.Get();
  if (unit.value < 0) return unit;
  unit.bytes[0] = static_cast<unsigned char>(unit.value);
  unit.length = unit.read = 1;
  for (int i = ContinuationBytes(unit.value); i > 0; --i) {
    const int c = mSource.Get();
    // A byte that continues no character (a quote after a stray lead byte)
    // is the start of the next unit, never swallowed into this one.
    if (c >= 0 && (c & 0xC0) != 0x80 && mSource.Unget(c) >= 0) break;
    // At the end of the input only the 0xFF padding is kept; `read` stays as it is, so PutBack
    // never returns a byte that was not taken.
    unit.bytes[unit.length++] = c < 0 ? 0xFF : static_cast<unsigned char>(c);
    if (c >= 0) ++unit.read;
  }
  return unit;
}

void TXmlTokenizer::PutBack(const Unit& unit) {
  // Last byte first, so that the source gives them out again in their old order.
  for (int i = unit.read - 1; i >= 0; --i) {
    if (mSource.Unget(unit.bytes[i]) < 0) return;
  }
}

TXmlToken TXmlTokenizer::Next() {
  TXmlToken token;
  std::string& raw = mRaw;
  raw.clear();
  Unit unit = ReadUnit();
  while (unit.value >= 0 && IsBlank(unit.value)) unit = ReadUnit();
  if (unit.value < 0) {
    token.end = true;
    return token;
  }
  if (IsMarkup(unit.value)) {
    raw.assign(1, static_cast<char>(unit.value));
  } else {
    if (unit.value == '"')
      token.quoted = true;
    else
      PutBack(unit);
    for (;;) {
      unit = ReadUnit();
      if (unit.value < 0) break;
      if (token.quoted && unit.value == '"') break;
      if (!token.quoted && (IsBlank(unit.value) || IsMarkup(unit.value))) {
        PutBack(unit);
        // "a/>" splits into "a", "/" and ">", so an empty element closes.
        if (unit.value == '>' && raw.size() > 1 && raw.back() == '/') {
          // Returned after the ">" so that it is read before it. A lone "/" fails the size test
          // above and stays a token; otherwise it would be put back again on every call.
          mSource.Unget('/');
          raw.pop_back();
        }
        break;
      }
      raw.append(reinterpret_cast<const char*>(unit.bytes), static_cast<size_t>(unit.length));
    }
  }
  token.text = XmlUnescapeBytes(raw.data(), raw.size(), &token.fromReference);
  return token;
}
