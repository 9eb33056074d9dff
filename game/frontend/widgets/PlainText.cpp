#include "game/frontend/widgets/PlainText.h"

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
  size_t end = size_t(maxBytes);
  while (end > 0 && (uint8_t(bytes[end]) & 0xC0) == 0x80) --end;
  return FromBytes(std::string(bytes.substr(0, end)));
}

TString PlainTextMarkup(const TString& text, int maxBytes) {
  return FromBytes(EscapeMarkupText(View(CutUtf8(MakeValidUtf8(text), maxBytes))));
}
