// The name field: the game's edit window class that stops at 280 pixels or 32
// bytes and leaves the arrow keys alone, and the edit box that mirrors it and
// draws the typed name as plain text.
#include <cctype>
#include <string>

#include "engine/render/TRenderer.h"
#include "engine/texture/TTexture.h"
#include "game/frontend/widgets/CustomTextEdit.h"
#include "game/frontend/widgets/EditBox.h"
#include "game/playdraw/GameResources.h"
#include "tests/ui/widgets/WidgetFixture.h"
#include "ui/text/TTextLayout.h"
#include "ui/widgets/TButton.h"

namespace {

constexpr int kBackspace = 8, kLeft = 37, kRight = 39;

class NameEntryTest : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    ASSERT_TRUE(mScript->RegisterWindowType("CustomTextEdit", GetCustomTextEditFactory()));
  }
  void TearDown() override {
    ReleaseGameFonts();
    WidgetFixture::TearDown();
  }
  // The game's left-aligned font, here the tests' monospace face: at size 20
  // a character is 10 pixels wide, at size 10 five.
  void NameFont(int size) {
    const TColor white(1, 1, 1, 1);
    gRes.fonts[kFontLeft].reset(CreateTextLayout(TString(), 100, 100, 0, "mono", size, &white));
  }
  TTextEdit* Field(const char* type = "CustomTextEdit") {
    Do(std::string("PushModal('d')  MakeDialog{ ") + type +
       "{ name = 'nameedit', w = 200, h = 30, font = { 'mono', 20 }, length = 100 } }");
    auto* e = static_cast<TTextEdit*>(Find("nameedit"));
    mManager->SetFocus(e);
    return e;
  }
  // A key as the pump sends it: the key-down code, then the character.
  void Press(int key, int ch) {
    Send(TEvent::kKeyDown, 0, 0, key);
    Send(TEvent::kChar, 0, 0, ch);
  }
  void Type(const std::string& text) {
    for (unsigned char c : text) Press(std::toupper(c), c);
  }
};

TEST_F(NameEntryTest, FieldStopsAt280PixelsOr32Bytes) {
  struct Case {
    int fontSize;
    size_t kept;
  } cases[] = {{20, 28}, {10, 32}};
  for (const Case& c : cases) {
    NameFont(c.fontSize);
    TTextEdit* e = Field();
    Type(std::string(40, 'a'));
    EXPECT_EQ(std::string(e->GetText().CStr()), std::string(c.kept, 'a')) << c.fontSize;
    // Backspace is never refused, and makes room for one more.
    Press(kBackspace, kBackspace);
    EXPECT_EQ(size_t(e->GetText().Length()), c.kept - 1);
    Type("bc");
    EXPECT_EQ(std::string(e->GetText().CStr()), std::string(c.kept - 1, 'a') + "b") << c.fontSize;
    Do("PopModal()");
  }
}

// The name field with a clipboard of the test's own.
class ClipboardNameEdit : public CustomTextEdit {
 public:
  static inline std::string clipboard;
  static TWindow* Create() { return new ClipboardNameEdit(); }

 protected:
  TString ReadClipboard() override { return TString(clipboard.c_str()); }
};

// A paste stops where typing the same characters would have stopped.
TEST_F(NameEntryTest, PasteIsHeldToTheWidthTypingIs) {
  ASSERT_TRUE(mScript->RegisterWindowType("ClipboardNameEdit", &ClipboardNameEdit::Create));
  NameFont(20);
  TTextEdit* e = Field("ClipboardNameEdit");
  ClipboardNameEdit::clipboard = std::string(31, 'p');
  Send(TEvent::kKeyDown, 0, 0, 86, 2);  // Ctrl+V
  EXPECT_EQ(std::string(e->GetText().CStr()), std::string(28, 'p'));
  // A short paste into the emptied field is kept whole.
  e->SetText("");
  ClipboardNameEdit::clipboard = "Bea";
  Send(TEvent::kKeyDown, 0, 0, 86, 2);
  EXPECT_STREQ(e->GetText().CStr(), "Bea");
}

TEST_F(NameEntryTest, ArrowKeysAreLeftAlone) {
  NameFont(10);
  TTextEdit* e = Field();
  Type("abc");
  ASSERT_EQ(e->GetCursor(), 3);
  EXPECT_FALSE(e->OnKeyDown(kLeft, 0));
  EXPECT_FALSE(e->OnKeyDown(kRight, 0));
  EXPECT_EQ(e->GetCursor(), 3);
  // The plain engine field moves its cursor for the same key.
  TTextEdit* plain = Field("TextEdit");
  Type("abc");
  EXPECT_TRUE(plain->OnKeyDown(kLeft, 0));
  EXPECT_EQ(plain->GetCursor(), 2);
}

TEST_F(NameEntryTest, ClassNameAndKinds) {
  TTextEdit* e = Field();
  EXPECT_STREQ(e->GetClassName(), "CustomTextEdit");
  for (TClassId id : {CustomTextEdit::ClassId(), TTextEdit::ClassId(), TText::ClassId(), TWindow::ClassId()})
    EXPECT_TRUE(e->IsKindOf(id));
  EXPECT_FALSE(e->IsKindOf(TButton::ClassId()));
}

class EditBoxTest : public NameEntryTest {
 protected:
  void SetUp() override {
    NameEntryTest::SetUp();
    NameFont(20);
    background = TTexture::Create(180, 22, true);  // covers 300 x 36 pixels
    ASSERT_TRUE(background);
  }
  // Draws the box in a frame and answers the text its layout was given.
  std::string Drawn(const EditBox& box) {
    TRenderer* renderer = TRenderer::Instance();
    if (renderer->BeginDraw(false)) {
      {
        TScoped2d scope(renderer->Begin2d());
        box.Draw();
      }
      renderer->EndDraw(false);
    }
    return box.layout->GetText().CStr();
  }
  std::shared_ptr<TTexture> background;
};

TEST_F(EditBoxTest, TakesTheNameFieldEmptiedAndFocused) {
  TTextEdit* e = Field();
  e->SetText("old");
  e->SetEditable(false);
  mManager->SetFocus(nullptr);
  EditBox box(20, 30, background, TColor(0, 0, 0, 1), gRes.fonts[kFontLeft].get());
  EXPECT_EQ(box.edit, e);
  EXPECT_STREQ(e->GetText().CStr(), "");
  EXPECT_EQ(mManager->GetFocus(), e);
  EXPECT_TRUE(box.active);
  EXPECT_TRUE(box.cursorOn);
  Type("Ann");
  box.Update();
  EXPECT_STREQ(box.text.CStr(), "Ann");
}

TEST_F(EditBoxTest, WithoutANameFieldItStillWorks) {
  Do("PushModal('d')  MakeDialog{ Text{ name = 'other' } }");
  EditBox box(20, 30, background, TColor(0, 0, 0, 1), gRes.fonts[kFontLeft].get());
  EXPECT_EQ(box.edit, nullptr);
  box.Update();
  EXPECT_TRUE(box.OnMouseDown(25, 35));
  EXPECT_EQ(Drawn(box), "|");
}

TEST_F(EditBoxTest, CursorBlinksEvery50TicksWhileActive) {
  Field();
  EditBox box(20, 30, background, TColor(0, 0, 0, 1), gRes.fonts[kFontLeft].get());
  int ticks = 0;
  while (box.cursorOn && ticks < 100) box.Update(), ++ticks;
  ASSERT_LE(ticks, 50) << "the shared counter restarts at 50";
  for (int i = 0; i < 49; ++i) box.Update();
  EXPECT_FALSE(box.cursorOn);
  box.Update();
  EXPECT_TRUE(box.cursorOn);
  // A press elsewhere deactivates it: no cursor, no more copying.
  EXPECT_FALSE(box.OnMouseDown(321, 40));
  box.edit->SetText("typed elsewhere");
  box.Update();
  EXPECT_FALSE(box.active);
  EXPECT_FALSE(box.cursorOn);
  EXPECT_STREQ(box.text.CStr(), "");
}

TEST_F(EditBoxTest, PressOnTheBoxActivatesItAndHandsItsText) {
  TTextEdit* e = Field();
  EditBox box(20, 30, background, TColor(0, 0, 0, 1), gRes.fonts[kFontLeft].get());
  box.text = "Bea";
  struct Case {
    int x, y;
    bool inside;
  } cases[] = {{20, 30, true}, {320, 66, true}, {19, 40, false}, {321, 40, false}, {100, 67, false}};
  for (const Case& c : cases) {
    e->SetText("");
    EXPECT_EQ(box.OnMouseDown(c.x, c.y), c.inside) << c.x << "," << c.y;
    EXPECT_EQ(box.active, c.inside);
    EXPECT_STREQ(e->GetText().CStr(), c.inside ? "Bea" : "");
  }
}

// Typed or pasted text is shown as it stands: markup characters escaped,
// broken UTF-8 made whole, a password as one star per character.
TEST_F(EditBoxTest, ShowsTypedTextAsPlainText) {
  Field();
  EditBox box(20, 30, background, TColor(0, 0, 0, 1), gRes.fonts[kFontLeft].get());
  struct Case {
    const char* text;
    bool password, cursor;
    const char* shown;
  } cases[] = {
      {"Ann", false, true, "Ann|"},
      {"<a href='x'>b</a>", false, false, "\\<a href='x'\\>b\\</a\\>"},
      {"a\\<b", false, false, "a\\\\\\<b"},
      {"\xC3\\<u>", false, false, "\xEF\xBF\xBD\\\\\\<u\\>"},  // a lead byte cannot swallow the escape
      {"Zo\xC3\xAB", true, true, "***|"},
  };
  for (const Case& c : cases) {
    box.text = c.text;
    box.password = c.password;
    box.cursorOn = c.cursor;
    EXPECT_EQ(Drawn(box), c.shown) << c.text;
  }
}

}  // namespace
