// The cross-sell window: slots filled from the cross-sell file, hidden and
// centred windows, links opened, and the script functions' life.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ScriptWidgetFixture.h"
#include "engine/xml/Zxml.h"
#include "ui/widgets/TXSellWindow.h"

namespace {

// A stand-in text window: the links read and set its text.
class FakeText : public TWindow {
 public:
  static TWindow* Create() { return new FakeText(); }
  TString text;
};

class FakeTextLinks : public TStandardWindowLinks {
 public:
  TWindowFactory GetFactory(const TString& typeName) override {
    // Only "Text" is swapped for the fake; the buttons and the cross-sell window itself are the
    // real classes.
    return typeName == "Text" ? &FakeText::Create : TStandardWindowLinks::GetFactory(typeName);
  }
  bool GetText(TWindow* window, TString* text) override {
    // The cast gives null for a null window or another class; the caller's string is then left
    // alone and false returned.
    auto* fake = dynamic_cast<FakeText*>(window);
    if (fake) *text = fake->text;
    return fake != nullptr;
  }
  bool SetText(TWindow* window, const TString& text) override {
    auto* fake = dynamic_cast<FakeText*>(window);
    if (fake) fake->text = text;
    return fake != nullptr;
  }
};

// Slots follow the order of the gameinfo elements, and the sitelink between them takes none: it is
// link 0. Game two has a link but no link text, and game three's link is not a web address.
constexpr char kThreeGames[] =
    "<?xml version=\"1.0\"?>\n<xsell>\n"
    "  <gameinfo description=\"Game one\" linktext=\"Get it\" link=\"https://example.org/one\"/>\n"
    "  <sitelink link=\"http://example.org/\"/>\n"
    "  <gameinfo description=\"Game two\" linktext=\"\" link=\"https://example.org/two\"/>\n"
    "  <gameinfo description=\"Game three\" linktext=\"More\" link=\"file:///etc/passwd\"/>\n"
    "  <centertext text1=\"Top\" text2=\"Bottom\"/>\n"
    "</xsell>\n";

// A cross-sell window at (100, 50) with eight description and button slots,
// the centre texts and the logos.
constexpr char kLayout[] =
    "function XSellLayout(name)"
    "  local t = { name = name, x = 100, y = 50, w = 600, h = 500 }"
    "  for n = 1, 8 do"
    "    table.insert(t, Text{ name = 'descrip' .. n, y = n * 30, w = 100, h = 20 })"
    "    table.insert(t, Button{ name = 'xsellbutton' .. n, x = 200, y = n * 30, w = 40, h = 20 })"
    "  end"
    "  table.insert(t, Text{ name = 'centertext1', w = 10, h = 10 })"
    "  table.insert(t, Text{ name = 'centertext2', w = 10, h = 10 })"
    "  table.insert(t, Window{ name = 'sitelogo', x = 300, y = 400, w = 101, h = 51 })"
    "  table.insert(t, Window{ name = 'gamesite', x = 400, y = 400, w = 60, h = 20 })"
    "  return XSellWindow(t)"
    "end";

class XSellWindowTest : public ScriptWidgetFixture {
 protected:
  // The base SetUp installs whatever mLinks points at before it makes the runtime, so the choice
  // has to be made in the constructor. The member already exists when this body runs, and it
  // outlives TearDown.
  XSellWindowTest() { mLinks = &mFakeLinks; }
  void SetUp() override {
    ScriptWidgetFixture::SetUp();
    // Addresses are recorded instead of opened. The opener is kept outside the fixture and
    // captures it, so TearDown must clear it.
    TXSellWindow::SetLinkOpener([this](const TString& address) { mOpened.push_back(address.CStr()); });
    // Only defines the XSellLayout function, which needs the runtime made by the base SetUp; Build
    // calls it later.
    Do(kLayout);
  }
  void TearDown() override {
    TXSellWindow::SetLinkOpener(nullptr);
    ScriptWidgetFixture::TearDown();
  }
  void WriteXSell(const std::string& bytes) {
    WriteScript("xsell/xsell.xml", bytes);
    // Needed after each change of the file, so that the next SetupXSell reads the new state. The
    // test that removes the file calls it as well.
    Rescan();
  }
  // Makes the window but does not fill it; the tests call SetupXSell themselves.
  void Build(const char* name = "xs") { Do(std::string("PushModal('d')  MakeDialog{ XSellLayout('") + name + "') }"); }
  // The cast is unchecked, so the name must belong to an existing Text window.
  std::string Text(const char* name) { return static_cast<FakeText*>(Find(name))->text.CStr(); }
  // One letter for each slot: B for text and button, T for the text alone, b for the button alone,
  // - for neither. Three full slots read "BBB-----".
  std::string VisibleSlots() {
    std::string out;
    for (int n = 1; n <= 8; ++n) {
      const bool text = Find(("descrip" + std::to_string(n)).c_str())->HasFlag(TWindow::kVisible);
      const bool button = Find(("xsellbutton" + std::to_string(n)).c_str())->HasFlag(TWindow::kVisible);
      out += text && button ? 'B' : text ? 'T' : button ? 'b' : '-';
    }
    return out;
  }
  // Counts line ends, so the difference between two calls is the number of lines logged in
  // between.
  int LogLines() {
    const std::string log = Log();
    int lines = 0;
    for (char c : log) lines += c == '\n';
    return lines;
  }

  FakeTextLinks mFakeLinks;
  std::vector<std::string> mOpened;
};

TEST_F(XSellWindowTest, ThreeGamesFillTheirSlotsAndHideTheRest) {
  WriteXSell(kThreeGames);
  Build();
  Do("SetupXSell()");
  // The link's id is the name of the slot's button, which ties a click on the text to that button.
  // With an empty link text, as in game two, the description stands alone, yet its button is still
  // shown.
  EXPECT_EQ(Text("descrip1"), "Game one <u><font color=\"003cff\"><a id='xsellbutton1'>Get it</a></font></u>");
  EXPECT_EQ(Text("descrip2"), "Game two");
  EXPECT_EQ(Text("descrip3"), "Game three <u><font color=\"003cff\"><a id='xsellbutton3'>More</a></font></u>");
  EXPECT_EQ(Text("centertext1"), "Top");
  EXPECT_EQ(Text("centertext2"), "Bottom");
  EXPECT_EQ(VisibleSlots(), "BBB-----");
  EXPECT_TRUE(Find("gamesite")->HasFlag(TWindow::kVisible));
  // Centred on their former positions, in their parent's coordinates.
  EXPECT_EQ(Find("xsellbutton1")->GetRect(), TRect(180, 20, 220, 40));
  // Half the size is subtracted, rounded down: 300 - 101/2 = 250 and 400 - 51/2 = 375. The button
  // at (200, 30) of 40 by 20 moves to (180, 20) in the same way.
  EXPECT_EQ(Find("sitelogo")->GetRect(), TRect(250, 375, 351, 426));
  EXPECT_EQ(Find("descrip1")->GetRect(), TRect(0, 30, 100, 50));  // not centred
  // Centring starts from the current position, so a second call shifts the button by half its size
  // again, from (180, 20) to (160, 10).
  Do("SetupXSell()");
  EXPECT_EQ(Find("xsellbutton1")->GetRect(), TRect(160, 10, 200, 30));

  // 0 opens the site link and 2 the second game, though that has no link text. There is no link 8,
  // -1 or 4, and those calls do nothing.
  Do("LaunchGameLink(0)  LaunchGameLink(2)  LaunchGameLink(8)  LaunchGameLink(-1)  LaunchGameLink(4)");
  EXPECT_EQ(mOpened, (std::vector<std::string>{"http://example.org/", "https://example.org/two"}));
  Do("LaunchGameLink(3)");  // not a web address
  EXPECT_EQ(mOpened.size(), 2u);
  EXPECT_NE(Log().find("Cross-sell: not opening file:///etc/passwd"), std::string::npos) << Log();
}

TEST_F(XSellWindowTest, UnusableFilesHideEverySlotWithOneLogLine) {
  // The description alone has kMaxFileSize characters, so the tags around it push the file over
  // the limit.
  const std::string big = "<xsell><gameinfo description=\"" + std::string(TXSellWindow::kMaxFileSize, 'x') + "\"/></xsell>";
  const std::string packed = ZxmlPack(kThreeGames);
  const struct {
    const char* what;
    std::string bytes;
    bool write;
  } cases[] = {
      {"missing", "", false},
      {"oversized", big, true},
      {"damaged packed", packed.substr(0, packed.size() / 2), true},
      {"no xsell element", "<other><gameinfo description=\"x\"/></other>", true},
  };
  for (const auto& c : cases) {
    // Starts each case without the previous case's file; removing a file that is not there is no
    // error.
    std::filesystem::remove(mRoot / "assets" / "xsell" / "xsell.xml");
    if (c.write)
      WriteXSell(c.bytes);
    else
      Rescan();
    Build();
    // Taken after Build, so that only the lines of SetupXSell are counted.
    const int before = LogLines();
    Do("SetupXSell()");
    EXPECT_EQ(VisibleSlots(), "--------") << c.what;
    EXPECT_EQ(LogLines() - before, 1) << c.what << "\n" << Log();
    Do("LaunchGameLink(0)  LaunchGameLink(1)");
    EXPECT_TRUE(mOpened.empty()) << c.what;
    EXPECT_EQ(Find("xsellbutton1")->GetRect(), TRect(180, 20, 220, 40)) << c.what;  // still centred
    Do("DoPopModal('d')");
    // Really deletes the popped windows, so that the next case's lookups by name find the new
    // slots and not these.
    mManager->ProcessDeletions();
  }
  // A whole packed file reads like the plain one.
  WriteXSell(packed);
  Build();
  Do("SetupXSell()");
  EXPECT_EQ(VisibleSlots(), "BBB-----");
}

TEST_F(XSellWindowTest, ScriptFunctionsDoNothingOnceTheirWindowIsGone) {
  WriteXSell(kThreeGames);
  Build("first");
  Do("MakeDialog{ XSellLayout('second') }");
  // The window made last is the current one, and its loss does not hand the role back to the
  // first.
  ASSERT_EQ(TXSellWindow::Current(), Find("second"));
  Do("DestroyWindow('second')");
  mManager->ProcessDeletions();
  EXPECT_EQ(TXSellWindow::Current(), nullptr);
  Do("SetupXSell()  LaunchGameLink(0)");
  EXPECT_TRUE(mOpened.empty());
  EXPECT_EQ(Text("descrip1"), "");  // the first window was not filled either
}

TEST_F(XSellWindowTest, OurCrossSellPageFillsThreeSlots) {
  // Reads the page from the source tree, in binary so its bytes arrive unchanged. The texts and
  // addresses below are copies of its content and must change along with it.
  std::ifstream in(VANTOREL_SOURCE_DIR "/data/base/xsell/xsell.xml", std::ios::binary);
  WriteXSell(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  Build();
  Do("SetupXSell()  LaunchGameLink(0)  LaunchGameLink(3)");
  EXPECT_EQ(VisibleSlots(), "BBB-----");
  EXPECT_NE(Text("descrip3").find("<a id='xsellbutton3'>Try Kitewind</a>"), std::string::npos);
  EXPECT_EQ(Text("centertext1"), "More games from Orvane");
  EXPECT_EQ(mOpened, (std::vector<std::string>{"https://games.orvane.example/",
                                               "https://games.orvane.example/kitewind"}));
}

}  // namespace
