/*
 * Turns text into a form that can stand inside XML and back again. Escaping writes five special
 * characters by name, and control bytes and those above 127 as decimal numbers. Unescaping accepts
 * both forms and copies anything it does not recognise unchanged. Both work on single bytes and
 * know nothing of the text's encoding.
 */
#include "engine/xml/XmlEscape.h"

#include <cstring>

namespace {

struct NamedReference {
  const char* name;  // without the "&"
  size_t length;
  char value;
};

// Each length must match its name, as it sets how many bytes are compared. The name includes the
// ";", so an unfinished reference does not match.
constexpr NamedReference kNamedReferences[] = {
    {"amp;", 4, '&'}, {"lt;", 3, '<'}, {"gt;", 3, '>'}, {"quot;", 5, '"'}, {"apos;", 5, '\''},
};

// A decimal byte reference at `pos` ("&#" already seen): its length and value,
// or 0 when it is not one that may be decoded.
size_t DecimalReference(const char* data, size_t size, size_t pos, unsigned char* value) {
  size_t end = pos + 2;
  unsigned number = 0;
  while (end < size && data[end] >= '0' && data[end] <= '9') {
    // Keeping only the low byte at each digit prevents overflow and gives the number modulo 256:
    // for 321 the steps are 3, 32 and 65.
    number = (number * 10 + static_cast<unsigned>(data[end] - '0')) & 0xFF;
    ++end;
  }
  // Zero is refused, which covers multiples of 256 too; such a reference stays in the text as
  // written.
  if (end == pos + 2 || end >= size || data[end] != ';' || number == 0) return 0;
  *value = static_cast<unsigned char>(number);
  // Counts the "&#" and the ";": "&#65;" gives 5.
  return end + 1 - pos;
}

}  // namespace

TString XmlEscape(const char* text) {
  std::string out;
  if (text) {
    // Read as unsigned, since a signed char above 127 would be negative and give a wrong number.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
      const unsigned char c = *p;
      // A character of several bytes becomes several references: the UTF-8 bytes C3 A9 give
      // "&#195;&#169;".
      if (c < 32 || c > 127) {
        out += "&#" + std::to_string(c) + ";";
        continue;
      }
      switch (c) {
        case '&':
          out += "&amp;";
          break;
        case '<':
          out += "&lt;";
          break;
        case '>':
          out += "&gt;";
          break;
        case '"':
          out += "&quot;";
          break;
        case '\'':
          out += "&apos;";
          break;
        default:
          out += static_cast<char>(c);
      }
    }
  }
  return TString(out.c_str(), static_cast<unsigned>(out.size()));
}

std::string XmlUnescapeBytes(const char* data, size_t size, bool* leadingReference) {
  std::string out;
  out.reserve(size);
  if (leadingReference) *leadingReference = false;
  size_t pos = 0;
  while (pos < size) {
    size_t consumed = 0;
    char decoded = 0;
    if (data[pos] == '&') {
      unsigned char byte = 0;
      if (pos + 1 < size && data[pos + 1] == '#') {
        consumed = DecimalReference(data, size, pos, &byte);
        decoded = static_cast<char>(byte);
      } else {
        for (const NamedReference& ref : kNamedReferences) {
          // The length test comes first so that the comparison stays inside the buffer; `size -
          // pos - 1` cannot wrap because pos < size.
          if (size - pos - 1 >= ref.length && std::memcmp(data + pos + 1, ref.name, ref.length) == 0) {
            consumed = ref.length + 1;
            decoded = ref.value;
            break;
          }
        }
      }
    }
    if (consumed == 0) {
      out += data[pos++];
      continue;
    }
    if (pos == 0 && leadingReference) *leadingReference = true;
    out += decoded;
    // Continues after the reference, so decoded text is not decoded again: "&amp;lt;" gives
    // "&lt;".
    pos += consumed;
  }
  return out;
}

void XmlUnescape(TString& text, int* length, bool* leadingReference) {
  const int available = text.Length();
  int count = length ? *length : available;
  // A negative or too large length means the whole text.
  if (count < 0 || count > available) count = available;
  const std::string decoded = XmlUnescapeBytes(text.CStr(), static_cast<size_t>(count), leadingReference);
  text = TString(decoded.c_str(), static_cast<unsigned>(decoded.size()));
  if (length) *length = static_cast<int>(decoded.size());
}
