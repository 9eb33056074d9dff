#include "game/frontend/widgets/EditBox.h"

#include <string>

#include "game/frontend/widgets/InterfaceScale.h"
#include "game/frontend/widgets/PlainText.h"
#include "game/playdraw/GameDrawing.h"
#include "game/playdraw/LaidOutText.h"
#include "ui/text/TTextLayout.h"
#include "ui/widgets/TTextEdit.h"
#include "ui/window/TWindowManager.h"

namespace {

constexpr int kBlinkTicks = 50;
constexpr int kTextInset = 10;
// One cursor blink for every edit box on the screen, so they blink together.
int gBlinkCounter = kBlinkTicks;

// The engine edit window named "nameedit" in the top modal window, or null.
TTextEdit* FindNameEdit() {
  TWindowManager* manager = TWindowManager::Instance();
  TWindow* top = manager ? manager->GetTopModal() : nullptr;
  TWindow* found = top ? top->FindChild("nameedit", -1) : nullptr;
  return found && found->IsKindOf(TTextEdit::ClassId()) ? static_cast<TTextEdit*>(found) : nullptr;
}

void GiveFocus(TTextEdit* edit) {
  if (TWindowManager* manager = TWindowManager::Instance()) manager->SetFocus(edit);
}

// One "*" for each character of the text (made valid UTF-8 first).
TString Stars(const TString& text) {
  const TString valid = MakeValidUtf8(text);
  std::string out;
  for (const char* p = valid.CStr(); *p; ++p)
    if ((static_cast<unsigned char>(*p) & 0xC0) != 0x80) out += '*';
  return TString(out.c_str());
}

}  // namespace

EditBox::EditBox(int x_, int y_, std::shared_ptr<TTexture> texture_, const TColor& color_,
                 TTextLayout* layout_)
    : x(x_), y(y_), texture(std::move(texture_)), color(color_), layout(layout_) {
  edit = FindNameEdit();
  if (edit) {
    edit->SetText(TString());
    edit->SetEditable(true);
    GiveFocus(edit);
  }
}

void EditBox::Update() {
  if (!active) {
    cursorOn = false;
    return;
  }
  if (edit) {
    GiveFocus(edit);
    text = edit->GetText();
  }
  if (--gBlinkCounter <= 0) {
    gBlinkCounter = kBlinkTicks;
    cursorOn = !cursorOn;
  }
}

bool EditBox::OnMouseDown(int px, int py) {
  const int right = x + ScaledPixels(static_cast<float>(TextureWidth(texture)));
  const int bottom = y + ScaledPixels(static_cast<float>(TextureHeight(texture)));
  if (!InsideInclusive(px, py, x, y, right, bottom)) {
    active = false;
    return false;
  }
  active = true;
  cursorOn = true;
  if (edit) edit->SetText(text);
  return true;
}

void EditBox::Draw() const {
  DrawSprite(texture, static_cast<float>(x), static_cast<float>(y));
  if (!layout) return;
  // Typed text is drawn as it stands, never read as markup.
  TString shown = password ? Stars(text) : PlainTextMarkup(text);
  if (cursorOn) shown += "|";
  layout->SetText(shown);
  layout->SetColor(color);
  layout->SetSize(800, TextureHeight(texture));
  DrawLaidOutText(*layout, TRect(x + kTextInset, y + kTextInset, 800, 600), 1.0f, 0, 1, nullptr);
}
