// Text windows: labels and their translation, the zero-size window, links
// with hover and their button presses, scrolling and drawing.
#include <string>
#include <vector>

#include "WidgetFixture.h"
#include "engine/text/TStringTable.h"
#include "ui/text/TTextLayout.h"
#include "ui/widgets/TText.h"

namespace {

// Windows named "btn..." count as buttons; their clicks are recorded.
class FakeButtonLinks : public TStandardWindowLinks {
 public:
  // The test is a prefix match: rfind with start 0 can only hit at the very front, so "btnGo"
  // counts and "plain" does not. A null window is no button.
  bool IsButton(TWindow* w) override { return w && std::string(w->GetName().CStr()).rfind("btn", 0) == 0; }
  bool ClickButton(TWindow* w) override {
    clicks.push_back(w->GetName().CStr());
    return false;
  }
  std::vector<std::string> clicks;
};

class TextTest : public WidgetFixture {
 protected:
  TText* Text(const char* name) {
    // Null both for a name that is not found and for a window of another class, so a test that
    // skips the null check relies on its dialog having just made the window.
    TWindow* w = Find(name);
    return w && w->IsKindOf(TText::ClassId()) ? static_cast<TText*>(w) : nullptr;
  }
  // A screen point of the text window over the link, or (-1, -1).
  TPoint PointOn(TText* text, const char* link) {
    // Asks the layout about the window's pixels row by row, in window coordinates, and turns the
    // first hit into a screen point two pixels further right and down, off the link's very corner.
    // The window must have a layout, so this does not work on a zero-sized one.
    const TRect r = text->GetScreenRect();
    for (int y = 0; y < text->GetHeight(); ++y)
      for (int x = 0; x < text->GetWidth(); ++x)
        if (text->GetLayout()->LinkAt(x, y, 0).Compare(link) == 0)
          return TPoint(r.left + x + 2, r.top + y + 2);
    return TPoint(-1, -1);
  }
};

TEST_F(TextTest, LabelsAreLookedUpOnlyWhileTheSwitchIsOn) {
  TStringTable strings;
  const char rows[] = "<Row><Cell><Data>title</Data></Cell><Cell><Data>Welcome</Data></Cell></Row>";
  // The size less one leaves out the literal's closing zero byte.
  strings.AddRows(rows, sizeof rows - 1);
  // The table is shared by the text windows and lives on this test's stack, so it is taken away
  // again below before the test ends.
  TText::SetLabelTable(&strings);
  struct Case {
    int flag;
    const char* label;
    const char* shown;
  } cases[] = {{1, "#title", "title"},  {1, "title", "Welcome"}, {1, "12.5", "12.5"}, {1, "", ""},
               {0, "#title", "#title"}, {0, "title", "title"}};
  // With the flag at 1, "title" becomes "Welcome", a leading "#" is dropped and the rest shown as
  // it stands, and "12.5", which has no row, stays itself. With the flag at 0 even the "#" is
  // kept.
  for (const Case& c : cases) {
    mManager->SetScriptFlag(c.flag);
    Do("PushModal('d')  MakeDialog{ Text{ name = 't', w = 200, h = 40, label = '" + std::string(c.label) +
       "' } }");
    EXPECT_EQ(String("GetLabel('t')"), c.shown) << c.flag << " " << c.label;
    // Closes this case's dialog before the next one makes another window named 't'.
    Do("DoPopModal('d')");
  }
  TText::SetLabelTable(nullptr);
  mManager->SetScriptFlag(0);
  Do("PushModal('d')  MakeDialog{ Text{ name = 't', w = 200, h = 40 } }  SetLabel('t', 'new <b>text</b>')");
  EXPECT_EQ(String("GetLabel('t')"), "new <b>text</b>");
}

TEST_F(TextTest, FontKeysAndTheirDefaults) {
  Do("PushModal('d')  MakeDialog{ Text{ name = 'a', w = 200, h = 40, label = 'x', font = { 'mono', 0 } },"
     "  Text{ name = 'b', w = 200, h = 40, label = 'x', font = { 'mono', 30, { 1, 0, 0, 0.5 } } } }");
  // A size of 0 falls back to 12, and a font without a colour has full green and no red. The
  // reference points into the window's layout, so the dialog must stay open while it is read.
  const TTextRun& a = Text("a")->GetLayout()->Lines()[0]->runs[0];
  EXPECT_EQ(a.size, 12);
  EXPECT_EQ(a.colour.g, 1.0f);
  EXPECT_EQ(a.colour.r, 0.0f);
  const TTextRun& b = Text("b")->GetLayout()->Lines()[0]->runs[0];
  EXPECT_EQ(b.size, 30);
  EXPECT_EQ(b.colour.r, 1.0f);
  EXPECT_EQ(b.colour.a, 0.5f);
}

TEST_F(TextTest, AZeroSizedWindowLogsAndStaysEmpty) {
  // Leaving out h is enough to make the window count as zero-sized, although w is 100.
  Do("PushModal('d')  MakeDialog{ Text{ name = 'z', label = 'hello', w = 100 } }");
  TText* z = Text("z");
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(z->GetLayout(), nullptr);
  EXPECT_NE(Log().find("ERROR: Attempting to create text window of size(0,0): named 'z', label 'hello'"),
            std::string::npos);
  // Without a layout a later label is dropped too, so GetLabel gives an empty string. The calls
  // that follow must likewise cope with the null layout.
  Do("SetLabel('z', 'other')");
  EXPECT_EQ(String("GetLabel('z')"), "");
  EXPECT_FALSE(z->OnMouseDown(TPoint(0, 0)));
  z->SetScrollPosition(1);
  Frame();  // draws nothing, and does not crash
}

TEST_F(TextTest, LinksClickTheButtonTheyName) {
  FakeButtonLinks links;
  // Replaces the links the fixture installed. Since the fake derives from the standard ones, the
  // script can still make its Text and Window types.
  SetWindowClassLinks(&links);
  Do("PushModal('d')  MakeDialog{ Window{ name = 'btnGo', w = 10, h = 10 }, Window{ name = 'plain', w = 10, "
     "h = 10 },"
     "  Text{ name = 't', x = 20, y = 30, w = 280, h = 100, font = { 'mono', 20 },"
     "    label = \"<a id='btnGo'>go</a> <a id='btnOther'>xx</a> <a id='plain'>pp</a> <a id='none'>nn</a>\" "
     "} }");
  TText* t = Text("t");
  ASSERT_NE(t, nullptr);
  const TPoint go = PointOn(t, "btnGo"), plain = PointOn(t, "plain"), none = PointOn(t, "none");
  const TPoint other = PointOn(t, "btnOther");
  ASSERT_GE(go.x, 0);
  ASSERT_GE(other.x, 0);

  // Hover: the link under the pointer lights up and the window holds the capture.
  Send(TEvent::kMouseMove, go.x, go.y);
  EXPECT_EQ(t->GetLayout()->GetHoverLink(), TString("btnGo"));
  EXPECT_TRUE(mManager->HasCapture(t));
  // The text covers x 20 to 299 and y 30 to 129, so (300, 230) is on the display but outside the
  // window.
  Send(TEvent::kMouseMove, 300, 230);  // outside: the capture ends the hover
  EXPECT_EQ(t->GetLayout()->GetHoverLink(), TString(""));
  EXPECT_FALSE(mManager->HasCapture(t));

  Click(go.x, go.y);
  EXPECT_EQ(links.clicks, std::vector<std::string>{"btnGo"});
  // Pressed on one link, released on another: nothing, and the press is forgotten.
  Send(TEvent::kMouseMove, go.x, go.y);
  Send(TEvent::kLeftDown, go.x, go.y);
  EXPECT_EQ(t->GetPressedLink(), TString("btnGo"));
  Send(TEvent::kMouseMove, other.x, other.y);
  Send(TEvent::kLeftUp, other.x, other.y);
  // Still the one click from before: press and release must be on the same link.
  EXPECT_EQ(links.clicks.size(), 1u);
  EXPECT_EQ(t->GetPressedLink(), TString(""));

  // "plain" exists but fails IsButton, and "none" names no window, so each logs its own error and
  // neither reaches ClickButton.
  Click(plain.x, plain.y);
  Click(none.x, none.y);
  EXPECT_EQ(links.clicks.size(), 1u);
  const std::string log = Log();
  EXPECT_NE(log.find("ERROR: Command window plain not a derived class of TButton"), std::string::npos) << log;
  EXPECT_NE(log.find("ERROR: Command window none not found"), std::string::npos) << log;
  // The links object dies with this test body, before TearDown destroys the windows, so the
  // pointer has to be cleared here and not left to the fixture.
  SetWindowClassLinks(nullptr);
}

TEST_F(TextTest, ScrollingMovesTheFirstVisibleLine) {
  Do("PushModal('d')  MakeDialog{ Text{ name = 't', w = 200, h = 50, font = { 'mono', 20 },"
     "  label = 'one<br>two<br>three<br>four<br>five<br>six' } }");
  TText* t = Text("t");
  const int hidden = t->GetLayout()->MaxFirstLine(1.0f, 0);
  ASSERT_GT(hidden, 0);
  t->SetScrollPosition(1);
  // Position 1 lands half a line past the count of hidden lines, while position 0 gives exactly 0,
  // so the half is no constant offset.
  EXPECT_EQ(t->GetLayout()->GetFirstLine(), hidden + 0.5f);
  t->SetScrollPosition(0);
  EXPECT_EQ(t->GetLayout()->GetFirstLine(), 0.0f);
}

TEST_F(TextTest, DrawsInsideItsRectangle) {
  Do("PushModal('d')  MakeDialog{ Window{ x = 40, y = 50, w = 250, h = 150,"
     "  Text{ name = 't', x = 10, y = 10, w = 120, h = 40, font = { 'mono', 20, { 1, 1, 1, 1 } }, label = "
     "'HHHH' } } }");
  Frame();
  // The parent's (40, 50) plus the text's (10, 10) puts the text at x 50 to 169 and y 60 to 99.
  // The root is black and the parent paints nothing, so any other pixel value comes from the
  // letters. The lower bound of 100 avoids depending on their exact shapes.
  int inside = 0, outside = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (Pixel(x, y) != 0) (x >= 50 && x < 170 && y >= 60 && y < 100 ? inside : outside)++;
  EXPECT_GT(inside, 100);
  EXPECT_EQ(outside, 0);
}

}  // namespace
