#include "game/frontend/widgets/PlainText.h"

#include <cstdint>
#include <string>

namespace {

bool IsContinuation(uint8_t byte) {
  return (byte & 0xC0) == 0x80;
}

// The length of the well-formed character at `pos`, or 0 when none starts there.
size_t WellFormedLength(const std::string& s, size_t pos) {
  const uint8_t lead = uint8_t(s[pos]);
  if (lead < 0x80) return 1;
  size_t n;
  uint32_t code, min;
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2, code = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3, code = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4, code = lead & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (pos + n > s.size()) return 0;
  for (size_t i = 1; i < n; ++i) {
    const uint8_t byte = uint8_t(s[pos + i]);
    if (!IsContinuation(byte)) return 0;
    code = code << 6 | (byte & 0x3F);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return n;
}

std::string Bytes(const TString& text) {
  return std::string(text.CStr(), size_t(text.Length()));
}

TString FromBytes(const std::string& s) {
  return TString(s.data(), unsigned(s.size()));
}

}  // namespace

TString MakeValidUtf8(const TString& text) {
  const std::string in = Bytes(text);
  std::string out;
  out.reserve(in.size());
  for (size_t pos = 0; pos < in.size();) {
    const size_t n = WellFormedLength(in, pos);
    if (n == 0) {
      out += '?';
      ++pos;
    } else {
      out.append(in, pos, n);
      pos += n;
    }
  }
  return FromBytes(out);
}

TString CutUtf8(const TString& text, int maxBytes) {
  if (maxBytes < 0 || text.Length() <= maxBytes) return text;
  const std::string in = Bytes(text);
  size_t end = size_t(maxBytes);
  while (end > 0 && IsContinuation(uint8_t(in[end]))) --end;
  return FromBytes(in.substr(0, end));
}

TString EscapeMarkup(const TString& text) {
  const std::string in = Bytes(text);
  std::string out;
  out.reserve(in.size() + 8);
  for (char c : in) {
    if (c == '<' || c == '\\') out += '\\';
    out += c;
  }
  return FromBytes(out);
}

TString PlainTextMarkup(const TString& text, int maxBytes) {
  return EscapeMarkup(CutUtf8(MakeValidUtf8(text), maxBytes));
}
