#include "game/frontend/widgets/CustomTextEdit.h"

#include "game/frontend/widgets/PlainText.h"
#include "game/playdraw/GameResources.h"
#include "ui/text/TTextLayout.h"

namespace {

constexpr int kBackspaceKey = 8, kLeftKey = 37, kRightKey = 39;
constexpr int kMaxNameBytes = 32;
// A name this wide in the game's left-aligned font takes no further character.
constexpr int kMaxNamePixels = 280;

// The right edge of the text laid out on one line in the game's left-aligned
// font; 0 without the font.
int LaidOutRightEdge(const TString& text) {
  TTextLayout* layout = gRes.fonts[kFontLeft].get();
  if (!layout) return 0;
  layout->SetSize(800, 600);
  layout->SetText(PlainTextMarkup(text));
  TRect bounds;
  layout->GetBounds(&bounds);
  return bounds.right;
}

// The text as far as typing it character by character would have taken it: a
// character is taken while the text before it is narrower than the limit.
TString HeldToWidth(const TString& text) {
  const char* s = text.CStr();
  const int length = text.Length();
  int end = 0;
  while (end < length && LaidOutRightEdge(TString(s, unsigned(end))) < kMaxNamePixels) {
    ++end;
    while (end < length && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) ++end;
  }
  return end == length ? text : TString(s, unsigned(end));
}

}  // namespace

TWindow* CustomTextEdit::Create() {
  return new CustomTextEdit();
}

TClassId CustomTextEdit::ClassId() {
  return reinterpret_cast<TClassId>(&CustomTextEdit::Create);
}

bool CustomTextEdit::IsKindOf(TClassId id) const {
  return id == ClassId() || TTextEdit::IsKindOf(id);
}

bool CustomTextEdit::OnKeyDown(int key, int flags) {
  SetMaxLength(kMaxNameBytes);
  if (key != kBackspaceKey) {
    const TString text = GetText();
    if (LaidOutRightEdge(text) >= kMaxNamePixels) {
      SetMaxLength(text.Length());
      return false;
    }
  }
  if (key == kLeftKey || key == kRightKey) return false;
  const bool handled = TTextEdit::OnKeyDown(key, flags);
  // A paste arrives whole through a key; it is held to the width typing is.
  if (handled) {
    const TString text = GetText();
    const TString held = HeldToWidth(text);
    if (held.Length() != text.Length()) SetText(held);
  }
  return handled;
}

TWindowFactory GetCustomTextEditFactory() {
  return &CustomTextEdit::Create;
}
