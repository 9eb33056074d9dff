// Frames on the software display: the interval rule, layers hidden by a
// full-size screen, top-only drawing, a pop during drawing, and a golden image
// of a small tree of screens and modal windows.
#include "WindowTestKit.h"
#include "engine/render/RenderFixture.h"
#include "tests/platform/gfx/GoldenImage.h"

using namespace wintest;
using Lines = std::vector<std::string>;

namespace {

const std::string kGolden = std::string(VANTOREL_SOURCE_DIR) + "/tests/ui/window/golden";

// Logs its drawing and, with a colour, fills itself.
class Painter : public TWindow {
 public:
  Painter(const char* name, Lines* log, TColor color = TColor()) : mLog(log), mColor(color) { SetName(name); }
  std::function<void()> hook;
  void Draw() override {
    mLog->push_back(GetName().CStr());
    if (mColor.a > 0) {
      TRenderer* renderer = TRenderer::Instance();
      TScoped2d mode(!renderer->IsIn2d() && renderer->Begin2d());
      renderer->FillRect(GetLocalRect(), mColor, nullptr);
    }
    if (hook) hook();
  }

 private:
  Lines* mLog;
  TColor mColor;
};

class Frames : public RenderFixture {
 public:
  void SetUp() override {
    RenderFixture::SetUp();
    manager = std::make_unique<TWindowManager>();
    TWindowManagerHost& host = manager->Host();
    host.time = [this] { return now; };
    host.isFullScreen = [] { return false; };
    host.isFlipDone = [this] { return flipDone; };
    host.fastFrames = [this] { return fast; };
    host.postQuit = [](int) {};
    host.mouseMode = [] { return 0; };
    host.runEngineTasks = [](int) {};
    root = new TScreen();
    root->SetName("root");
    manager->SetMainWindow(root);
  }
  void TearDown() override {
    manager.reset();
    RenderFixture::TearDown();
  }
  Painter* Paint(TWindow* parent, const char* name, TRect r, TColor color = TColor()) {
    auto* p = new Painter(name, &drawn, color);
    parent->AddChild(p, false);
    p->MoveTo(r.left, r.top);
    p->SetSize(r.right - r.left, r.bottom - r.top);
    return p;
  }
  template <class T>
  T* Push(const char* name, TRect r) {
    auto* m = new T();
    m->SetName(name);
    m->MoveTo(r.left, r.top);
    m->SetSize(r.right - r.left, r.bottom - r.top);
    manager->PushModal(m);
    return m;
  }
  void Send(int type) { manager->HandleEvent(Event(type)); }
  // One frame forced now, its drawing log returned.
  Lines Draw() {
    drawn.clear();
    now += 1000;
    Send(TEvent::kPaint);
    return drawn;
  }

  std::unique_ptr<TWindowManager> manager;
  TScreen* root = nullptr;
  Lines drawn;
  uint32_t now = 1000;
  bool flipDone = true, fast = true;
};

}  // namespace

TEST_F(Frames, TheRootFillsTheDisplayAndFramesKeepTheirInterval) {
  EXPECT_EQ(root->GetRect(), TRect(0, 0, kWidth, kHeight)) << "sized to the viewport";
  Paint(root, "panel", TRect(0, 0, 8, 8));
  root->SetColor(TColor(0, 0.5f, 1, 1));
  pd->FillRect(TRect(0, 0, kWidth, kHeight), TColor(1, 1, 1, 1), nullptr);
  EXPECT_EQ(Draw(), (Lines{"panel"}));
  EXPECT_EQ(Back().ReadArgb(30, 30) & 0xFFFFFF, 0x007FFFu) << "the root screen on top fills with its colour";

  // Two requests within 12 ms of a frame: one more frame, once the interval has passed.
  drawn.clear();
  now += 5;
  manager->Invalidate();
  manager->Invalidate();
  Send(TEvent::kIdle);
  EXPECT_TRUE(drawn.empty());
  now += 7;
  Send(TEvent::kIdle);
  EXPECT_EQ(drawn, (Lines{"panel"}));
  now += 100;
  Send(TEvent::kIdle);
  EXPECT_EQ(drawn.size(), 1u) << "no frame without a request";

  // In the background frames are 200 ms apart; an unfinished flip holds the request.
  fast = false;
  drawn.clear();
  manager->Invalidate();
  now += 50;  // 150 ms after the last frame
  Send(TEvent::kIdle);
  EXPECT_TRUE(drawn.empty());
  flipDone = false;
  now += 100;
  Send(TEvent::kIdle);
  EXPECT_TRUE(drawn.empty());
  EXPECT_TRUE(manager->IsRedrawPending());
  flipDone = true;
  Send(TEvent::kIdle);
  EXPECT_EQ(drawn, (Lines{"panel"}));

  // Not on top and not opaque, a screen leaves the pixels under it alone.
  Push<TModalWindow>("small", TRect(0, 0, 4, 4));
  pd->FillRect(TRect(0, 0, kWidth, kHeight), TColor(1, 1, 1, 1), nullptr);
  Draw();
  EXPECT_EQ(Back().ReadArgb(30, 30) & 0xFFFFFF, 0xFFFFFFu);

  // A movie suspends drawing altogether.
  manager->SetDrawingSuspended(true);
  EXPECT_TRUE(Draw().empty());
}

// What the event pump may sleep: until the frame interval has passed since
// the last frame, not at all while a task of the top modal window has work
// for every pass, indefinitely with nothing to draw.
TEST_F(Frames, TheTimeToTheNextFrameFollowsTheIntervalAndBusyTasks) {
  struct Searching : TTask {
    bool Run() override { return true; }
    bool HasIdleWork() const override { return true; }
  };
  Draw();
  EXPECT_EQ(manager->TimeToNextFrame(), TWindowManager::kNoFrameDue) << "nothing asks for a frame";
  now += 5;
  manager->Invalidate();
  EXPECT_EQ(manager->TimeToNextFrame(), 7u);
  now += 9;
  EXPECT_EQ(manager->TimeToNextFrame(), 0u);
  fast = false;
  EXPECT_EQ(manager->TimeToNextFrame(), 186u) << "in the background";
  auto* modal = Push<TModalWindow>("thinking", TRect(0, 0, 4, 4));
  auto* search = new Searching();
  modal->AddTask(search);
  EXPECT_EQ(manager->TimeToNextFrame(), 0u);
  modal->RemoveTask(search);
  delete search;
  manager->SetDrawingSuspended(true);
  EXPECT_EQ(manager->TimeToNextFrame(), TWindowManager::kNoFrameDue) << "a movie draws itself";
}

TEST_F(Frames, AFullSizeScreenHidesTheLayersUnderItAndTopOnlyDrawsOneLayer) {
  Paint(root, "under", TRect(0, 0, 10, 10));
  TScreen* screen = Push<TScreen>("screen", TRect());
  Paint(screen, "onscreen", TRect(0, 0, 10, 10));
  EXPECT_EQ(screen->GetRect(), root->GetRect());
  EXPECT_EQ(Draw(), (Lines{"onscreen"}));

  TModalWindow* small = Push<TModalWindow>("small", TRect(4, 4, 20, 20));
  Paint(small, "dialog", TRect(0, 0, 5, 5));
  EXPECT_EQ(Draw(), (Lines{"onscreen", "dialog"}));
  manager->SetTopModalOnly(true);
  EXPECT_EQ(Draw(), (Lines{"dialog"}));
  manager->SetTopModalOnly(false);

  // A plain full-size opaque window makes its modal window cover the screen.
  manager->PopModal();
  manager->PopModal();
  TModalWindow* layer = Push<TModalWindow>("layer", TRect());
  Painter* cover = Paint(layer, "cover", TRect());
  cover->SetFlags(cover->GetFlags() | TWindow::kFullSize);
  cover->SetSize(kWidth, kHeight);
  EXPECT_TRUE(layer->HasFlag(TWindow::kFullSize));
  EXPECT_EQ(Draw(), (Lines{"cover"}));
  cover->SetSize(kWidth - 1, kHeight);
  EXPECT_FALSE(layer->HasFlag(TWindow::kFullSize));
  EXPECT_EQ(Draw(), (Lines{"under", "cover"}));
}

TEST_F(Frames, APopDuringDrawingStopsTheRestOfTheStack) {
  TModalWindow* middle = Push<TModalWindow>("middle", TRect(0, 0, 20, 20));
  Painter* popper = Paint(middle, "popper", TRect(0, 0, 5, 5));
  Painter* sibling = Paint(middle, "sibling", TRect(0, 0, 5, 5));
  TModalWindow* top = Push<TModalWindow>("top", TRect(0, 0, 20, 20));
  Paint(top, "topmost", TRect(0, 0, 5, 5));
  (void)sibling;
  popper->hook = [&] { manager->PopModal(); };
  // The layer being drawn finishes; the layer above it is not drawn.
  EXPECT_EQ(Draw(), (Lines{"popper", "sibling"}));
  EXPECT_EQ(manager->GetTopModal(), middle);
  popper->hook = nullptr;
  (void)top;
  EXPECT_EQ(Draw(), (Lines{"popper", "sibling"}));
}

TEST_F(Frames, ATreeOfScreensAndModalWindowsMatchesItsGoldenImage) {
  root->SetColor(TColor(0.1f, 0.15f, 0.4f, 1));
  root->SetOpaque(true);
  Paint(root, "stripe", TRect(0, 36, kWidth, 42), TColor(0.9f, 0.9f, 0.9f, 1));
  TModalWindow* dialog = Push<TModalWindow>("dialog", TRect(6, 6, 46, 30));
  Paint(dialog, "panel", TRect(0, 0, 40, 24), TColor(0.7f, 0.2f, 0.2f, 1));
  // Reaches past the dialog's right edge: clipped there.
  Paint(dialog, "bar", TRect(30, 8, 70, 14), TColor(0.95f, 0.8f, 0.1f, 1));
  TScreen* badge = Push<TScreen>("badge", TRect(20, 4, 36, 16));  // inside the dialog
  badge->SetColor(TColor(0.2f, 0.75f, 0.3f, 1));
  Paint(badge, "dot", TRect(6, 4, 10, 8), TColor(1, 1, 1, 1));
  pd->FillRect(TRect(0, 0, kWidth, kHeight), TColor(0, 0, 0, 1), nullptr);
  EXPECT_EQ(Draw(), (Lines{"stripe", "panel", "bar", "dot"}));
  const std::string diff = gfxtest::CompareWithGolden(gfx::SurfaceToImage(Back()), kGolden, "window_tree", 0);
  EXPECT_TRUE(diff.empty()) << diff;
}
