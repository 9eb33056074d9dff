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
  return TTextEdit::OnKeyDown(key, flags);
}

TWindowFactory GetCustomTextEditFactory() {
  return &CustomTextEdit::Create;
}
