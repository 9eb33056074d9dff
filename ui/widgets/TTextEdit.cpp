/*
 * Keeps the edit text and a byte cursor apart from the shown text, which Refresh rebuilds from
 * them after a change and on each animation update. Typing, Backspace, cursor moves and paste ask
 * FilterChar before they act, so a derived field can refuse them. The edit fields of one modal
 * window share a vector of plain pointers for Tab: a field joins it once its modal window can be
 * found and leaves it in the destructor.
 */
#include "ui/widgets/TTextEdit.h"

#include <algorithm>
#include <string>

#include "engine/services/TEngine.h"
#include "ui/script/TWindowStyle.h"
#include "ui/text/TTextMarkup.h"
#include "ui/widgets/StyleValues.h"
#include "ui/window/TModalWindow.h"
#include "ui/window/TWindowManager.h"

namespace {

constexpr int kBackspace = 8, kTabChar = 9, kEnterChar = 13;
// These are key codes for OnKeyDown; the constants above are character codes for OnChar.
constexpr int kLeftKey = 37, kRightKey = 39, kDeleteKey = 46, kInsertKey = 45, kVKey = 86,
              kLastLetterKey = 90;
constexpr int kCtrlBit = 2;

bool IsContinuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The bytes of the character at `pos`: a whole UTF-8 sequence, or 1 for a
// byte that begins none (a password field takes single bytes of 128 and more).
int CharLength(const std::string& s, int pos) {
  const unsigned char lead = static_cast<unsigned char>(s[size_t(pos)]);
  // Lead bytes from 0xF8 up would count as 3 here, so the next line sends them back to 1. It does
  // the same for a sequence cut off by the end of the string, which keeps the loop below in
  // bounds.
  const int n = lead >= 0xF0 && lead < 0xF8 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (n == 1 || lead >= 0xF8 || pos + n > int(s.size())) return 1;
  for (int i = 1; i < n; ++i)
    if (!IsContinuation(s[size_t(pos + i)])) return 1;
  return n;
}

// The start of the character after the one at `pos`.
int NextStart(const std::string& s, int pos) {
  // The position must lie before the end: at the end this gives one past the size, so callers test
  // for the end first.
  return pos + CharLength(s, pos);
}

// The last character start at or before `limit`.
int StartAtOrBefore(const std::string& s, int limit) {
  // Walking from the front splits the text exactly as NextStart does, so moves left and right
  // agree even around stray bytes. In "a" followed by a two-byte character the starts are 0, 1 and
  // 3, so a limit of 2 gives 1.
  int pos = 0;
  while (pos < int(s.size()) && NextStart(s, pos) <= limit) pos = NextStart(s, pos);
  return pos;
}

// The start of the character before `pos`.
int PreviousStart(const std::string& s, int pos) {
  return StartAtOrBefore(s, pos - 1);
}

// One "*" per character.
std::string Masked(const std::string& s) {
  std::string out;
  for (int pos = 0; pos < int(s.size()); pos = NextStart(s, pos)) out += '*';
  return out;
}

// The focusable edit field that already has a group, front to back, depth first.
TTextEdit* FindGrouped(TWindow* window, const TTextEdit* self) {
  for (TWindow* child : window->GetChildren()) {
    if (child != self && child->IsKindOf(TTextEdit::ClassId()) &&
        static_cast<TTextEdit*>(child)->GetTabGroup())
      return static_cast<TTextEdit*>(child);
    if (TTextEdit* found = FindGrouped(child, self)) return found;
  }
  return nullptr;
}

}  // namespace

TTextEdit::TTextEdit() {
  mFlags |= kFocusable;
  mBlinkClock.SetTime(0);
  mBlinkClock.Start();
}

TTextEdit::~TTextEdit() {
  // The group holds plain pointers, so a field must take itself out before it goes, or Tab in
  // another field could give the focus to a destroyed window.
  if (mTabGroup) mTabGroup->erase(std::remove(mTabGroup->begin(), mTabGroup->end(), this), mTabGroup->end());
  mTabGroup.reset();
}

TWindow* TTextEdit::Create() {
  return new TTextEdit();
}

TClassId TTextEdit::ClassId() {
  return reinterpret_cast<TClassId>(&TTextEdit::Create);
}

void TTextEdit::OnCreate(const TWindowStyle* style) {
  // Runs before the style test so that a field without a style joins too. Draw and OnKeyDown try
  // again, for a field that has no enclosing modal window yet.
  BuildTabGroup();
  if (!style) return;
  if (style->GetBool("password", false)) SetPassword(true);
  const int length = StyleInt(style, "length", 10);
  const TString ignore = style->GetString("ignore", TString());
  // The label is the edit text itself: it is never looked up.
  TWindowManager* manager = TWindowManager::Instance();
  // TranslateLabel returns a label untouched while this flag is 0. The old value is put back right
  // after the base call, so other texts are still translated.
  const int flag = manager ? manager->SetScriptFlag(0) : 0;
  TText::OnCreate(style);
  if (manager) manager->SetScriptFlag(flag);
  // The limit does not cut the label: with a length of 10, a 12-byte label stays whole, and typing
  // is refused until it is down to 9 bytes.
  mMaxLength = length;
  mIgnore = ignore;
}

void TTextEdit::BuildTabGroup() {
  if (mTabGroup) return;
  TModalWindow* modal = GetEnclosingModal();
  if (!modal) return;
  StartAnimation(200, true, true, false);
  if (TTextEdit* other = FindGrouped(modal, this)) {
    mTabGroup = other->mTabGroup;
    // Fields are added at the end, so Tab follows the order in which they joined, not their place
    // on the screen.
    mTabGroup->push_back(this);
  } else {
    mTabGroup = std::make_shared<std::vector<TTextEdit*>>(1, this);
  }
}

void TTextEdit::Draw() {
  BuildTabGroup();
  TText::Draw();
}

bool TTextEdit::Update() {
  Refresh();
  return true;
}

void TTextEdit::SetPassword(bool on) {
  mPassword = on;
  Refresh();
}

// Neither applies the length limit nor announces the change; Paste does both itself.
void TTextEdit::SetText(const TString& text) {
  mEditText = text;
  mCursor = mEditText.Length();
  Refresh();
}

void TTextEdit::Refresh() {
  const std::string text(mEditText.CStr());
  // The clamp keeps substr from throwing if the cursor lies outside the text.
  const size_t cursor = std::min(size_t(std::max(mCursor, 0)), text.size());
  std::string before = text.substr(0, cursor), after = text.substr(cursor);
  // Each half is masked by itself so that the mark stays at the cursor: "abc" with the cursor at 1
  // shows one star, the mark, then two stars.
  if (mPassword) before = Masked(before), after = Masked(after);
  TWindowManager* manager = TWindowManager::Instance();
  bool shown = false;
  if (manager && manager->GetFocus() == this) {
    // With a period of 800 ms the mark is hidden from 0 to 400 and shown from 401 to 799. A frame
    // is requested only when this flips.
    shown = mBlinkClock.GetTime() % kBlinkPeriodMs > kBlinkPeriodMs / 2;
    if (shown != mCursorShown) manager->Invalidate();
  }
  mCursorShown = shown;
  // The halves are escaped before the mark is put between them; escaping the joined string would
  // turn the tag into plain text.
  std::string display = EscapeMarkupText(before);
  if (shown && mEditable) display += "<cursor>";
  display += EscapeMarkupText(after);
  // The base version is named explicitly, because the virtual SetText would replace the edit text
  // and call Refresh again without end.
  TText::SetText(TString(display.c_str()));
}

bool TTextEdit::FilterChar(int kind, int ch) {
  switch (kind) {
    case kInsert:
      if (mEditText.Length() < mMaxLength) return true;
      // A full field reports the refusal through the virtual call, so a derived class can react to
      // it.
      FilterChar(kRefused, ch);
      return false;
    case kMove:
    case kPaste:
      return true;
    default:
      return false;
  }
}

void TTextEdit::Announce() {
  if (TWindowManager* manager = TWindowManager::Instance())
    manager->QueueMessage(new TMessage(TMessage::kEditChanged, GetName()));
}

bool TTextEdit::OnChar(int ch) {
  if (!mEditable) return false;
  ch &= 0xFF;
  std::string text(mEditText.CStr());
  if (ch == kBackspace) {
    if (mCursor > 0) {
      if (!FilterChar(kMove, ch)) return false;
      const int start = PreviousStart(text, mCursor);
      text.erase(size_t(start), size_t(mCursor - start));
      mEditText = TString(text.c_str());
      mCursor = start;
      Refresh();
    } else if (!FilterChar(kRefused, ch)) {
      return false;
    }
  } else if (ch == kTabChar) {
    if (!FilterChar(kTab, ch)) {
      TWindowManager* manager = TWindowManager::Instance();
      if (manager && mTabGroup && !mTabGroup->empty()) {
        auto it = std::find(mTabGroup->begin(), mTabGroup->end(), this);
        // After the last field the focus wraps to the first; a field missing from the group also
        // goes to the first.
        if (it != mTabGroup->end() && ++it == mTabGroup->end()) it = mTabGroup->begin();
        manager->SetFocus(it == mTabGroup->end() ? mTabGroup->front() : *it);
      }
      return false;
    }
  } else if (ch == kEnterChar) {
    if (!FilterChar(kEnter, ch)) return false;
  } else if (ch < 32 || (ch >= 128 && !mPassword)) {
    return false;
  } else if (mIgnore.FindChar(static_cast<char>(ch)) < 0) {
    if (!FilterChar(kInsert, ch)) return false;
    text.insert(size_t(mCursor), 1, static_cast<char>(ch));
    mEditText = TString(text.c_str());
    ++mCursor;
    Refresh();
  }
  Announce();
  return true;
}

bool TTextEdit::OnKeyDown(int key, int flags) {
  BuildTabGroup();
  const std::string text(mEditText.CStr());
  const int length = int(text.size());
  switch (key) {
    case kLeftKey:
    case kRightKey: {
      const bool left = key == kLeftKey;
      if (left ? mCursor <= 0 : mCursor >= length) {
        FilterChar(kRefused, key);
        return true;
      }
      if (!FilterChar(kMove, key)) return false;
      mCursor = left ? PreviousStart(text, mCursor) : NextStart(text, mCursor);
      Refresh();
      return true;
    }
    case kDeleteKey: {
      if (!mEditable) return false;
      if (mCursor >= length) {
        FilterChar(kRefused, key);
        return true;
      }
      // Delete removes the character after the cursor, so the cursor stays where it is.
      std::string rest = text;
      rest.erase(size_t(mCursor), size_t(NextStart(text, mCursor) - mCursor));
      mEditText = TString(rest.c_str());
      Refresh();
      Announce();
      return true;
    }
    default:
      break;
  }
  if (key > kLastLetterKey) return false;
  if ((key == kVKey && (flags & kCtrlBit)) || key == kInsertKey) return mEditable && Paste();
  return false;
}

TString TTextEdit::ReadClipboard() {
  TEngine* engine = TEngine::Instance();
  return engine ? engine->GetClipboardText() : TString();
}

// The clipboard text replaces the whole edit text: cut to the length limit at
// a character boundary, without the ignored characters and control codes.
bool TTextEdit::Paste() {
  if (!FilterChar(kPaste, 0)) return false;
  const std::string clip(ReadClipboard().CStr());
  if (clip.empty()) return false;
  // The limit counts clipboard bytes before the filter below, so dropped bytes use it up: a limit
  // of 3 on "a", a newline and "bc" gives "ab".
  const size_t limit = std::min(clip.size(), size_t(std::max(mMaxLength, 0)));
  const size_t end = limit == clip.size() ? limit : size_t(StartAtOrBefore(clip, int(limit)));
  std::string text;
  for (size_t i = 0; i < end; ++i) {
    const char c = clip[i];
    // Without the unsigned cast, bytes of 128 and more could be negative and be dropped as control
    // codes.
    if (static_cast<unsigned char>(c) < 32 || mIgnore.FindChar(c) >= 0) continue;
    text += c;
  }
  SetText(TString(text.c_str()));
  Announce();
  return true;
}
