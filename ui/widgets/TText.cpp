/*
 * Builds a text layout from a layout-script style and passes drawing, scrolling and mouse input on
 * to it. OnCreate makes the layout only for a window with a size, so the methods that use it test
 * for null first and a text without a layout stays inert. A mouse press remembers the link under
 * it, and the release clicks the button of that name in the enclosing modal window if the mouse is
 * still on the same link. Hover and scroll changes ask the window manager for a new frame.
 */
#include "ui/widgets/TText.h"

#include <memory>

#include "engine/core/Log.h"
#include "engine/render/TRenderer.h"
#include "engine/services/TEngine.h"
#include "engine/text/TStringTable.h"
#include "ui/script/LuaWrappers.h"
#include "ui/script/TWindowClassLinks.h"
#include "ui/script/TWindowStyle.h"
#include "ui/text/TTextLayout.h"
#include "ui/widgets/StyleValues.h"
#include "ui/window/TModalWindow.h"
#include "ui/window/TWindowManager.h"

namespace {

const TStringTable* gLabelTable = nullptr;

void RequestRedraw() {
  if (TWindowManager* manager = TWindowManager::Instance()) manager->Invalidate();
}

// Digits and points only: such labels are numbers, shown as they are.
bool IsNumberLabel(const TString& label) {
  // A sign or a space makes the label a key: "12.5" and "1.2.3" are shown as they are, but "-5" is
  // looked up.
  for (const char* p = label.CStr(); *p; ++p)
    if (!((*p >= '0' && *p <= '9') || *p == '.')) return false;
  return true;
}

}  // namespace

TText::TText() = default;

TText::~TText() {
  DeleteTextLayout(mLayout);
  mLayout = nullptr;
}

TWindow* TText::Create() {
  return new TText();
}

TClassId TText::ClassId() {
  // The factory's address serves as the class id, so it is unique without a list of numbers to
  // maintain.
  return reinterpret_cast<TClassId>(&TText::Create);
}

void TText::SetLabelTable(const TStringTable* table) {
  gLabelTable = table;
}

TString TText::TranslateLabel(const TString& label) const {
  TWindowManager* manager = TWindowManager::Instance();
  // With the script flag at 0 even a leading "#" is kept; TTextEdit::OnCreate relies on this to
  // get its label unchanged. With the flag on, "#12 gold" gives "12 gold" without a lookup.
  if (label.IsEmpty() || !manager || manager->GetScriptFlag() == 0) return label;
  if (label[0] == '#') return label.Mid(1);
  if (IsNumberLabel(label)) return label;
  const TStringTable* table = gLabelTable;
  if (!table) {
    TEngine* engine = TEngine::Instance();
    table = engine ? engine->GetStringTable() : nullptr;
  }
  return table ? table->GetString(label) : label;
}

void TText::OnCreate(const TWindowStyle* style) {
  if (!style) return;
  TString face("__DEFAULT");
  int size = 16;
  TColor colour(0, 1, 0, 1);
  if (std::unique_ptr<TLuaTable> font{style->GetTable("font")}) {
    face = font->GetString(1, face);
    const double s = font->GetNumber(2, size);
    // The test s == s fails only for NaN, which becomes 0 and then the size 12 below. The clamp
    // comes before the cast because converting a double outside the range of int is undefined.
    size = s == s ? static_cast<int>(std::clamp(s, -1.0e6, 1.0e6)) : 0;
    colour = font->GetColor(3, colour);
  }
  if (size == 0) size = 12;
  const TString name = style->GetString("name", TString());
  const TString label = TranslateLabel(style->GetString("label", TString()));
  const int defflags = StyleInt(style, "defflags", 0);
  const int flags = StyleInt(style, "flags", defflags);
  const int padding = StyleInt(style, "padding", 0);
  const float rotation = StyleFloat(style, "rotation", 0.0f);
  int originX = StyleInt(style, "rotationOriginX", 0);
  int originY = StyleInt(style, "rotationOriginY", 0);
  const int rotationAlign = StyleInt(style, "rotationAlign", 0);

  TWindow::OnCreate(style);
  // The window itself stays, but without a layout it draws nothing and takes no clicks.
  if (GetWidth() == 0 || GetHeight() == 0) {
    LogMessage("ERROR: Attempting to create text window of size(0,0): named '%s', label '%s'", name.CStr(),
               label.CStr());
    return;
  }
  mPadding = padding;
  DeleteTextLayout(mLayout);
  mLayout = CreateTextLayout(TString(), GetWidth(), GetHeight(), flags, face.CStr(), size, &colour);
  SetSize(GetWidth(), GetHeight());
  // This call is virtual: in a TTextEdit it stores the label as the edit text. The layout must
  // exist by now, since TText::SetText ignores text without one.
  SetText(label);
  if (rotation != 0.0f) {
    TWindow* parent = GetParent();
    int w = GetWidth(), h = GetHeight();
    TWindow::PlaceAxis(originX, w, rotationAlign & 1, rotationAlign & 2, parent != nullptr,
                       parent ? parent->GetWidth() : 0);
    TWindow::PlaceAxis(originY, h, rotationAlign & 4, rotationAlign & 8, parent != nullptr,
                       parent ? parent->GetHeight() : 0);
    mLayout->SetRotation(rotation, originX, originY);
  }
}

void TText::Draw() {
  if (!mLayout) return;
  TRenderer* renderer = TRenderer::Instance();
  TScoped2d mode(!renderer->IsIn2d() && renderer->Begin2d());
  mLayout->Draw(GetLocalRect(), mFactorA, mPadding, mFactorB, nullptr);
}

void TText::SetScrollPosition(float position) {
  if (!mLayout) return;
  const float hidden = static_cast<float>(mLayout->MaxFirstLine(mFactorA, mPadding));
  const float first = (hidden + 0.5f) * position;
  if (first == mLayout->GetFirstLine()) return;
  mLayout->SetFirstLine(first);
  RequestRedraw();
}

bool TText::OnMouseDown(TPoint p) {
  mPressedLink = mLayout ? mLayout->LinkAt(p.x, p.y, mPadding) : TString();
  return !mPressedLink.IsEmpty();
}

bool TText::OnMouseUp(TPoint p) {
  if (mPressedLink.IsEmpty()) return false;
  // The click may close this window's dialog: work on a copy and clear first.
  const TString link = mPressedLink;
  mPressedLink = TString();
  // ClickLink comes last because the click may destroy this window; no member is touched after it.
  // A release elsewhere clicks nothing but still counts as handled, since the press was taken
  // here.
  if (mLayout && mLayout->LinkAt(p.x, p.y, mPadding).Compare(link) == 0) ClickLink(link);
  return true;
}

void TText::ClickLink(const TString& link) {
  TModalWindow* modal = GetEnclosingModal();
  // The search stays inside the enclosing modal window. A text outside any modal window has no
  // target and ends in the same "not found" message.
  TWindow* target = modal ? modal->FindChild(link, -1) : nullptr;
  TWindowClassLinks& links = WindowClassLinks();
  if (!target)
    LogMessage("ERROR: Command window %s not found", link.CStr());
  else if (!links.IsButton(target))
    LogMessage("ERROR: Command window %s not a derived class of TButton", link.CStr());
  else
    links.ClickButton(target);
}

bool TText::OnMouseMove(TPoint p) {
  if (!mLayout || !mLayout->UpdateHover(&p.x, &p.y, mPadding)) return false;
  RequestRedraw();
  // The capture taken on a hover change is given back in OnMouseLeave.
  if (TWindowManager* manager = TWindowManager::Instance()) manager->CaptureMouse(this);
  return true;
}

bool TText::OnMouseLeave() {
  if (mLayout) {
    mLayout->UpdateHover(nullptr, nullptr, mPadding);
    RequestRedraw();
  }
  if (TWindowManager* manager = TWindowManager::Instance()) manager->ReleaseMouse(this);
  return true;
}

void TText::SetText(const TString& text) {
  if (!mLayout || text.Compare(mLayout->GetText()) == 0) return;
  if (!mLayout->GetText().IsEmpty()) RequestRedraw();
  mLayout->SetText(text);
}

TString TText::GetText() const {
  return mLayout ? mLayout->GetText() : TString();
}
