// The base window: placement codes, the second geometry pass, flags, identity,
// lookups and hit tests, visitors.
#include <map>

#include "WindowTestKit.h"
#include "ui/script/TWindowStyle.h"

using namespace wintest;

namespace {

// A style over a fixed table of numbers and texts.
class MapStyle : public TWindowStyle {
 public:
  MapStyle(std::map<std::string, double> numbers, std::map<std::string, std::string> texts = {})
      : mNumbers(std::move(numbers)), mTexts(std::move(texts)) {}
  // A missing key yields the caller's fallback, so a test lists only the keys it is about.
  double GetNumber(const char* key, double fallback) const override {
    auto it = mNumbers.find(key);
    return it == mNumbers.end() ? fallback : it->second;
  }
  TString GetString(const char* key, const TString& fallback) const override {
    auto it = mTexts.find(key);
    return it == mTexts.end() ? fallback : TString(it->second.c_str());
  }
  // Flags share the number table, where any non-zero value counts as true; {"fit", 1} switches
  // fitting on.
  bool GetBool(const char* key, bool fallback) const override {
    auto it = mNumbers.find(key);
    return it == mNumbers.end() ? fallback : it->second != 0;
  }

 private:
  std::map<std::string, double> mNumbers;
  std::map<std::string, std::string> mTexts;
};

// One horizontal case: the position, width and alignment passed in, then the edges expected in a
// parent 800 wide.
struct Placement {
  int x, w, align;
  int left, right;
};

}  // namespace

TEST(WindowPlacement, CodesResolveAgainstTheParentWidth) {
  // The centre code gives (800 - 100) / 2 = 350, and an offset of 20 on it gives 370. kMax - 10
  // and plain -10 both put the left edge at 800 - 10 = 790, so the window runs past its parent to
  // 890. As a width, kMax - 10 sets the right edge instead: from 20 to 790. Alignment shifts an
  // absolute 400 back by half the width to 350, or by all of it to 300.
  const Placement cases[] = {
      {80000, 100, 0, 350, 450},                 // kCenter
      {160000 - 10, 100, 0, 790, 890},           // kMax - 10
      {-10, 100, 0, 790, 890},                   // from the far edge
      {20, 160000 - 10, 0, 20, 790},             // stretched to kMax - 10
      {400, 100, TWindow::kHAlignCenter, 350, 450},
      {400, 100, TWindow::kHAlignRight, 300, 400},
      {500, -100, 0, 400, 500},                  // ends at the position
      {80000 + 20, 100, 0, 370, 470},            // offset from the centre
      {30, 50, 0, 30, 80},                       // absolute
  };
  for (const Placement& c : cases) {
    // A fresh parent and child for each case, so that no rectangle left by an earlier case can
    // influence the next.
    TWindow parent;
    parent.SetSize(800, 600);
    auto* child = new TWindow();
    parent.AddChild(child, false);
    child->ApplyGeometry(c.x, 5, c.w, 10, c.align);
    EXPECT_EQ(child->GetRect().left, c.left) << "x=" << c.x << " w=" << c.w << " align=" << c.align;
    EXPECT_EQ(child->GetRect().right, c.right) << "x=" << c.x << " w=" << c.w << " align=" << c.align;
  }
}

TEST(WindowPlacement, UnknownCombinationsNeverInvertTheRectangle) {
  // Size codes below -80000 or above 80000 with a position code above 40000,
  // and extreme values, against parents large and small.
  const int positions[] = {0, 100, 40001, 80000, 106667, 159000, -5, -2000000000, 2000000000};
  const int sizes[] = {-80001, -200000, 80001, 159000, 300000, -2000000000, 2000000000, -1};
  for (int extent : {0, 10, 800}) {
    for (int p : positions)
      for (int s : sizes) {
        // PlaceAxis writes its result back into its arguments, so it works on copies and the loop
        // values stay intact for the geometry pass below.
        int position = p, size = s;
        TWindow::PlaceAxis(position, size, false, false, true, extent);
        EXPECT_GE(size, 0) << "p=" << p << " s=" << s << " extent=" << extent;
        TWindow parent;
        parent.SetSize(extent, extent);
        auto* child = new TWindow();
        parent.AddChild(child, false);
        child->ApplyGeometry(p, p, s, s, 0);
        // Equal edges are allowed: an impossible combination may collapse to an empty rectangle,
        // but it must not turn inside out.
        EXPECT_LE(child->GetRect().left, child->GetRect().right);
        EXPECT_LE(child->GetRect().top, child->GetRect().bottom);
      }
  }
  TWindow w;
  w.SetSize(-5, -7);
  EXPECT_EQ(w.GetWidth(), 0);
  EXPECT_EQ(w.GetHeight(), 0);
}

TEST(WindowPlacement, StyleKeysApplyOnceTheParentHasItsSize) {
  TWindow parent;
  auto* child = new TWindow();
  parent.AddChild(child, false);
  const MapStyle style({{"x", 80000}, {"w", 100}, {"y", 10}, {"h", 20}}, {{"name", "panel"}});
  // The parent still has no size, so nothing is placed, not even y and h, which are plain numbers
  // here. The name does not depend on the parent and is set at once.
  child->OnCreate(&style);
  EXPECT_EQ(child->GetName(), TString("panel"));
  EXPECT_EQ(child->GetRect(), TRect()) << "a centred window waits for the parent's width";
  parent.SetSize(800, 600);
  // Now x resolves to (800 - 100) / 2 = 350 with the right edge at 450, and y runs from 10 to 10 +
  // 20 = 30.
  child->PostCreate(&style);
  EXPECT_EQ(child->GetRect(), TRect(350, 10, 450, 30));

  // A second pass keeps non-zero positions and extents.
  const MapStyle other({{"x", 5}, {"y", 6}, {"w", 7}, {"h", 8}});
  child->PostCreate(&other);
  EXPECT_EQ(child->GetRect(), TRect(350, 10, 450, 30));

  // "fit" grows the window to its children first.
  TWindow box;
  auto* inner = new TWindow();
  box.AddChild(inner, false);
  inner->MoveTo(10, 10);
  inner->SetSize(30, 40);
  const MapStyle fit({{"fit", 1}});
  // The size reaches to the child's far corner, its offset included: 10 + 30 = 40 wide and 10 + 40
  // = 50 high. The child must have its rectangle before this call.
  box.PostCreate(&fit);
  EXPECT_EQ(box.GetWidth(), 40);
  EXPECT_EQ(box.GetHeight(), 50);
}

TEST(WindowBasics, FlagsKeepTheClassByteAndIdentityIsPadded) {
  TWindow w;
  w.SetFlags(TWindow::kModalLayer);
  EXPECT_EQ(w.GetFlags(), 0u) << "0x1 stays unset and the visible bit goes";
  w.SetFlags(0xFFFF0900u);
  // The upper 16 bits are dropped and 0x0900 is kept.
  EXPECT_EQ(w.GetFlags(), 0x900u);
  TModalWindow m;
  m.SetFlags(0);
  EXPECT_EQ(m.GetFlags(), uint32_t(TWindow::kModalLayer | TWindow::kFocusable));

  const TString id = w.FormatId();
  EXPECT_EQ(id.Length(), 8);
  // The number is hexadecimal, padded on the left with spaces: 0x1a becomes six spaces and "1a".
  EXPECT_EQ(id, TString::Format("%8x", w.GetId()));
  TWindow next;
  // Depends on the order of construction: w has n, m has n + 1 and next has n + 2. Another window
  // created in between would shift the count.
  EXPECT_EQ(next.GetId(), w.GetId() + 2) << "one serial number per window, m took one";

  EXPECT_TRUE(m.IsKindOf(TWindow::ClassId()));
  EXPECT_TRUE(m.IsKindOf(TModalWindow::ClassId()));
  EXPECT_FALSE(m.IsKindOf(TScreen::ClassId()));
  TScreen s;
  EXPECT_TRUE(s.IsKindOf(TModalWindow::ClassId()));
  EXPECT_STREQ(s.GetClassName(), "TScreen");
  EXPECT_TRUE(s.HasFlag(TWindow::kFullSize | TWindow::kMarker));
  TWindow* made = TWindow::Create();
  EXPECT_TRUE(made->IsKindOf(TWindow::ClassId()));
  EXPECT_FALSE(made->IsKindOf(TModalWindow::ClassId()));
  delete made;
  TMessage message(1, "x");
  EXPECT_TRUE(message.IsKindOf(TMessage::ClassId()));
  EXPECT_FALSE(message.IsKindOf(TWindow::ClassId()));
}

TEST(WindowBasics, LookupsAndHitTests) {
  TModalWindow top;
  top.SetSize(200, 200);
  Log log;
  auto* back = new Probe("back", &log);
  auto* front = new Probe("front", &log);
  top.AddChild(back, false);
  top.AddChild(front, false);  // newest: topmost
  back->MoveTo(10, 10);
  back->SetSize(100, 100);
  front->MoveTo(50, 50);
  front->SetSize(100, 100);
  auto* deep = new Probe("deep", &log);
  front->AddChild(deep, false);
  deep->MoveTo(5, 5);
  deep->SetSize(10, 10);

  // The point lies in both children, back covering 10 to 110 and front 50 to 150, and the newer
  // one wins.
  EXPECT_EQ(top.ChildAt(TPoint(60, 60)), front);
  EXPECT_EQ(top.ChildAt(TPoint(60, 60), back), back) << "starting further back";
  // front ends at 50 + 100 = 150 and back at 110, so no child holds the point and the window
  // itself is the answer.
  EXPECT_EQ(top.ChildAt(TPoint(150, 60)), &top) << "right edge is exclusive";
  // A finite depth that runs out over a child answers null, not the last child reached.
  const struct {
    TPoint at;
    // Counts the levels that may be entered, this window included; -1 means no limit. At (57, 57)
    // the path is top, front, deep: 3 levels reach deep, while 2 run out over front's child and
    // give null. At (5, 5) there is no child, so 1 level is enough to find top.
    int depth;
    TWindow* found;
  } hits[] = {
      {TPoint(57, 57), -1, deep},     {TPoint(57, 57), 3, deep},    {TPoint(57, 57), 2, nullptr},
      {TPoint(57, 57), 1, nullptr},   {TPoint(57, 57), 0, nullptr}, {TPoint(120, 120), 2, front},
      {TPoint(120, 120), 1, nullptr}, {TPoint(5, 5), 1, &top},      {TPoint(5, 5), 0, nullptr},
  };
  for (const auto& h : hits)
    EXPECT_EQ(top.FindWindowAt(h.at, h.depth), h.found) << h.at.x << "," << h.at.y << " depth " << h.depth;
  // Offsets add up along the parents: front's 50 plus deep's 5 makes 55. The conversion below
  // subtracts the same sum, 57 - 55 = 2 and 58 - 55 = 3.
  EXPECT_EQ(deep->GetScreenRect(), TRect(55, 55, 65, 65));
  EXPECT_EQ(deep->ScreenToLocal(TPoint(57, 58)), TPoint(2, 3));

  front->SetVisible(false);
  EXPECT_FALSE(deep->IsVisible()) << "a hidden ancestor hides the window";
  // A hidden window drops out of the hit test with its whole subtree, so the search falls through
  // to back, which also covers the point.
  EXPECT_EQ(top.FindWindowAt(TPoint(57, 57), -1), back);
  front->SetVisible(true);
  TWindow loose;
  EXPECT_FALSE(loose.IsVisible()) << "outside any modal window nothing is visible";

  EXPECT_EQ(top.FindChild("deep", -1), deep);
  // deep is a grandchild, and depth 1 covers only direct children. Unlike FindWindowAt, depth 0
  // here still examines the starting window.
  EXPECT_EQ(top.FindChild("deep", 1), nullptr);
  EXPECT_EQ(front->FindChild("front", 0), front);
  EXPECT_EQ(top.FindChild("deep", 0), nullptr) << "depth 0 looks at the window only";
}

TEST(WindowBasics, ChildListVisitorsAndAttachRefusal) {
  struct Refuses : TWindow {
    bool OnAttach() override { return false; }
  };
  TWindow parent;
  auto* refused = new Refuses();
  // After a refusal the window still belongs to the caller and can be used again. Adding it below
  // with false succeeds although OnAttach still refuses.
  EXPECT_FALSE(parent.AddChild(refused, true));
  EXPECT_EQ(refused->GetParent(), nullptr);
  EXPECT_TRUE(parent.GetChildren().empty());
  EXPECT_TRUE(parent.AddChild(refused, false));
  auto* second = new TWindow();
  parent.AddChild(second, true);
  EXPECT_EQ(parent.GetChildren().front(), second);

  // Visits may remove the visited child, in either direction.
  struct RemoveEach : TWindowSpider {
    TWindow* parent;
    std::vector<TWindow*> seen;
    bool Visit(TWindow* w) override {
      // These pointers dangle after the delete below; they are kept only to compare the order and
      // must not be dereferenced.
      seen.push_back(w);
      parent->RemoveChild(w);
      delete w;
      return true;
    }
  } remover;
  remover.parent = &parent;
  // With true the walk runs from the back of the list: second was put at the front, yet refused is
  // visited first.
  parent.VisitChildren(remover, true);
  EXPECT_EQ(remover.seen, (std::vector<TWindow*>{refused, second}));
  EXPECT_TRUE(parent.GetChildren().empty());

  // ClearChildren without a manager deletes at once (ASan checks it).
  parent.AddChild(new TWindow(), false);
  parent.AddChild(new TWindow(), false);
  parent.ClearChildren();
  EXPECT_TRUE(parent.GetChildren().empty());

  // Deleting a child that is still listed takes it out of the list.
  auto* listed = new TWindow();
  parent.AddChild(listed, false);
  delete listed;
  EXPECT_TRUE(parent.GetChildren().empty());
}
