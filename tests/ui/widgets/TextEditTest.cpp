// Edit fields: typing, the length limit, password and ignore sets, the
// type-7 messages, the shown text with its cursor, Tab round the group,
// paste and whole UTF-8 characters.
#include <string>
#include <vector>

#include "WidgetFixture.h"
#include "ui/text/TTextLayout.h"
#include "ui/widgets/TTextEdit.h"

namespace {

// An edit field that records what its filter is asked and pastes a set text.
class RecordingEdit : public TTextEdit {
 public:
  static TWindow* Create() { return new RecordingEdit(); }
  bool FilterChar(int kind, int ch) override {
    kinds.push_back(kind);
    return TTextEdit::FilterChar(kind, ch);
  }
  static inline std::string clipboard;
  std::vector<int> kinds;

 protected:
  TString ReadClipboard() override { return TString(clipboard.c_str()); }
};

class TextEditTest : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    mScript->RegisterWindowType("RecEdit", &RecordingEdit::Create);
    mScript->SetDeliveryListener([this](int type, const TString& name) {
      if (type == TMessage::kEditChanged) messages.push_back(std::to_string(type) + ":" + name.CStr());
    });
  }
  // A dialog with one field made from `keys`, focused.
  RecordingEdit* Field(const std::string& keys) {
    Do("PushModal('d')  MakeDialog{ RecEdit{ name = 'e', w = 200, h = 30, font = { 'mono', 20 }, " + keys +
       " } }");
    auto* e = static_cast<RecordingEdit*>(Find("e"));
    mBlinkStart = mNow;
    mManager->SetFocus(e);
    return e;
  }
  void Type(const std::string& text) {
    for (unsigned char c : text) Send(TEvent::kChar, 0, 0, c);
  }
  void Key(int key, int modifiers = 0) { Send(TEvent::kKeyDown, 0, 0, key, modifiers); }
  // The text the layout shows at a phase of the cursor's blink (shown above 400 ms).
  std::string Shown(TTextEdit* e, uint32_t phase = 500) {
    Advance((phase + 800 - (mNow - mBlinkStart) % 800) % 800);
    e->Update();
    return e->GetLayout()->GetText().CStr();
  }
  std::vector<std::string> messages;  // the type-7 messages
  uint32_t mBlinkStart = 0;           // when the field's blink clock started
};

TEST_F(TextEditTest, TypingStopsAtTheLengthLimit) {
  RecordingEdit* e = Field("length = 3");
  Type("abcd");
  EXPECT_EQ(String("GetLabel('e')"), "abc");
  EXPECT_EQ(e->GetCursor(), 3);
  EXPECT_EQ(messages, (std::vector<std::string>{"7:e", "7:e", "7:e"}));  // none for the refused "d"
  EXPECT_EQ(e->kinds, (std::vector<int>{0, 0, 0, 0, 5}));
}

TEST_F(TextEditTest, WhichCharactersAreTaken) {
  struct Case {
    const char* keys;
    std::string typed, text;
    size_t messages;
  } cases[] = {
      {"ignore = '- '", "a-b c", "abc", 5},  // ignored characters are swallowed but still announced
      {"", "a\xE9", "a", 1},                 // a plain field refuses bytes of 128 and more
      {"password = true", "a\xE9", "a\xE9", 2},
      {"", "a\x01\r", "a", 1},  // control characters and Enter are left to the parents
      {"", "\b", "", 0},        // nothing to delete
      {"", "ab\bc", "ac", 4},
  };
  for (const Case& c : cases) {
    messages.clear();
    TTextEdit* e = Field(c.keys);
    Type(c.typed);
    EXPECT_EQ(std::string(e->GetText().CStr()), c.text) << c.keys << " " << c.typed;
    EXPECT_EQ(messages.size(), c.messages) << c.keys << " " << c.typed;
    Do("DoPopModal('d')");
  }
}

TEST_F(TextEditTest, ShownTextEscapesMarkupAndCarriesTheCursorMark) {
  TTextEdit* e = Field("label = 'x'");
  EXPECT_EQ(std::string(e->GetText().CStr()), "x");
  Do("SetLabel('e', 'a<b>\\\\c')");
  EXPECT_EQ(std::string(e->GetText().CStr()), "a<b>\\c");
  EXPECT_EQ(Shown(e), "a\\<b\\>\\\\c<cursor>");
  Key(37);  // left
  EXPECT_EQ(Shown(e), "a\\<b\\>\\\\<cursor>c");
  // The layout shows exactly the edit text, with one cursor and no other tag.
  std::string seen;
  int cursors = 0;
  for (const auto& line : e->GetLayout()->Lines())
    for (const TTextRun& run : line->runs) {
      cursors += run.cursor;
      EXPECT_FALSE(run.bold || run.italic || run.underline);
    }
  EXPECT_EQ(cursors, 1);

  // The blink's hidden phase, a field without the focus, and a field that is not editable show no mark.
  EXPECT_EQ(Shown(e, 100), "a\\<b\\>\\\\c");
  e->SetEditable(false);
  EXPECT_EQ(Shown(e), "a\\<b\\>\\\\c");
  e->SetEditable(true);
  mManager->SetFocus(nullptr);
  EXPECT_EQ(Shown(e), "a\\<b\\>\\\\c");
  e->SetPassword(true);
  EXPECT_EQ(Shown(e), "******");
  e->SetPassword(false);

  // Text that is no UTF-8 is shown with U+FFFD, so a stray lead byte cannot
  // swallow the backslash before a "<" and hide a live link in the field.
  e->SetText("\xC3<a id='ok'>x</a>");
  EXPECT_EQ(Shown(e, 100), "\xEF\xBF\xBD\\<a id='ok'\\>x\\</a\\>");
  for (const auto& line : e->GetLayout()->Lines())
    for (const TTextRun& run : line->runs) EXPECT_TRUE(run.linkId.IsEmpty());
}

TEST_F(TextEditTest, TabWrapsRoundTheDialogsFields) {
  // Keys travel from an unhandled field on to windows under the point (0, 0): none there.
  Do("PushModal('d')  MakeDialog{ TextEdit{ name = 'a', x = 10, y = 10, w = 50, h = 20 },"
     "  Window{ x = 10, y = 40, w = 100, h = 100, TextEdit{ name = 'b', x = 5, y = 5, w = 50, h = 20 } },"
     "  TextEdit{ name = 'c', x = 10, y = 150, w = 50, h = 20 } }");
  TWindow* a = Find("a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(static_cast<TTextEdit*>(a)->GetTabGroup()->size(), 3u);
  mManager->SetFocus(a);
  std::string order;
  for (int i = 0; i < 4; ++i) {
    Type("\t");
    order += mManager->GetFocus()->GetName().CStr();
  }
  EXPECT_EQ(order, "bcab");
  EXPECT_TRUE(messages.empty());
  // A field that goes leaves its group.
  Do("DestroyWindow('c')");
  Send(TEvent::kIdle);
  EXPECT_EQ(static_cast<TTextEdit*>(a)->GetTabGroup()->size(), 2u);
}

TEST_F(TextEditTest, PasteReplacesTheTextWithinTheLimit) {
  struct Case {
    const char* keys;
    std::string clip, text;
  } cases[] = {
      {"length = 5", "hello world", "hello"},
      {"length = 3", "ab\xC3\xA9", "ab"},  // the limit falls inside a two-byte character
      {"length = 4", "ab\xC3\xA9", "ab\xC3\xA9"},
      {"length = 10", "a\tb\nc", "abc"},
      {"length = 10, ignore = '-'", "x-y-z", "xyz"},
  };
  for (const Case& c : cases) {
    messages.clear();
    RecordingEdit* e = Field(c.keys);
    Type("zz");
    Key(37);
    RecordingEdit::clipboard = c.clip;
    Key(86, 2);  // Ctrl+V
    EXPECT_EQ(std::string(e->GetText().CStr()), c.text) << c.clip;
    EXPECT_EQ(e->GetCursor(), int(c.text.size())) << c.clip;
    EXPECT_EQ(messages.size(), 3u) << c.clip;
    Do("DoPopModal('d')");
  }
  RecordingEdit* e = Field("");
  RecordingEdit::clipboard = "abc";
  Key(45);  // Insert pastes too
  EXPECT_EQ(std::string(e->GetText().CStr()), "abc");
  RecordingEdit::clipboard.clear();
  Key(45);  // an empty clipboard changes nothing
  EXPECT_EQ(std::string(e->GetText().CStr()), "abc");
  Key(86);  // V without Ctrl
  EXPECT_EQ(std::string(e->GetText().CStr()), "abc");
}

TEST_F(TextEditTest, CursorKeysAndDeletionStepOverWholeCharacters) {
  RecordingEdit* e = Field("length = 20");
  Do("SetLabel('e', 'a\\195\\169b')");  // "aéb"
  ASSERT_EQ(e->GetCursor(), 4);
  Key(37);
  EXPECT_EQ(e->GetCursor(), 3);
  Key(37);
  EXPECT_EQ(e->GetCursor(), 1);
  Key(39);
  EXPECT_EQ(e->GetCursor(), 3);
  Type("\b");
  EXPECT_EQ(std::string(e->GetText().CStr()), "ab");
  Key(37);
  messages.clear();
  Key(46);  // Delete
  EXPECT_EQ(std::string(e->GetText().CStr()), "b");
  Key(46);  // the last character
  Key(46);  // at the end: refused
  EXPECT_EQ(std::string(e->GetText().CStr()), "");
  // Deleting changes the text, so scripts hear of it as of typing; the refusal changes nothing.
  EXPECT_EQ(messages, (std::vector<std::string>{"7:e", "7:e"}));
  e->kinds.clear();
  Key(37);  // at the start: refused, but taken
  EXPECT_EQ(e->kinds, std::vector<int>{5});
}

}  // namespace
