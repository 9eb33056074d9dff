/*
 * Chains the text layer's byte-view functions with a cut on the engine's strings. PlainTextMarkup
 * repairs first, because the cut relies on valid UTF-8, and escapes last.
 */
#include "game/frontend/widgets/PlainText.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "ui/text/TTextMarkup.h"

namespace {

std::string_view View(const TString& text) {
  return std::string_view(text.CStr(), size_t(text.Length()));
}

TString FromBytes(const std::string& s) {
  return TString(s.data(), unsigned(s.size()));
}

}  // namespace

TString MakeValidUtf8(const TString& text) {
  return FromBytes(MakeValidUtf8(View(text)));
}

TString CutUtf8(const TString& text, int maxBytes) {
  if (maxBytes < 0 || text.Length() <= maxBytes) return text;
  const std::string_view bytes = View(text);
  // bytes[end] is the first byte dropped; while it is a continuation byte, the cut moves back. C3
  // A9 cut at 1 leaves nothing.
  size_t end = size_t(maxBytes);
  while (end > 0 && (uint8_t(bytes[end]) & 0xC0) == 0x80) --end;
  return FromBytes(std::string(bytes.substr(0, end)));
}

TString SpaceOutControls(const TString& validText) {
  std::string out;
  const std::string_view bytes = View(validText);
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint8_t c = uint8_t(bytes[i]);
    if (c < 0x20 || c == 0x7F) {
      out += ' ';
    } else if (c == 0xC2 && i + 1 < bytes.size() && uint8_t(bytes[i + 1]) >= 0x80 &&
               uint8_t(bytes[i + 1]) <= 0x9F) {
      out += ' ';  // a C1 control, two bytes in UTF-8
      // Skips the second byte, so the pair gives one space.
      ++i;
    } else {
      out += char(c);
    }
  }
  return FromBytes(out);
}

TString PlainTextMarkup(const TString& text, int maxBytes) {
  // The limit counts bytes before escaping, so the result can be longer, but no escape pair is
  // split.
  return FromBytes(EscapeMarkupText(View(CutUtf8(MakeValidUtf8(text), maxBytes))));
}
