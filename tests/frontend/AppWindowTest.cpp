// The application window: built by the game's scripts, its 100 Hz step with
// catch-up, the screen table, the host page's requests, the input it passes
// to the screen and the pointer it keeps.
#include "FrontEndFixture.h"
#include "engine/host/HostChannel.h"
#include "engine/platform/TEvent.h"
#include "game/frontend/app/TAppWindow.h"
#include "game/frontend/screens/MenuScreen.h"
#include "game/frontend/widgets/CustomTextEdit.h"
#include "game/frontend/widgets/ImageButton.h"
#include "game/playdraw/GameDrawing.h"
#include "ui/window/TMessage.h"

namespace {

// Counts its updates and records the input that reaches it.
class ProbeScreen : public CScreen {
 public:
  ProbeScreen() { mFade = 0; }
  void Update() override { ++updates; }
  void OnMouseDown(int x, int y) override {
    events.push_back("down " + std::to_string(x) + "," + std::to_string(y));
  }
  void OnMouseUp(int x, int y) override {
    events.push_back("up " + std::to_string(x) + "," + std::to_string(y));
  }
  void OnMouseMove(int x, int y) override {
    events.push_back("move " + std::to_string(x) + "," + std::to_string(y));
  }
  void OnKeyChar(int key) override { events.push_back("key " + std::to_string(key)); }
  void OnWheel(bool forward) override { events.push_back(forward ? "wheel+" : "wheel-"); }
  int updates = 0;
  std::vector<std::string> events;
};

class AppWindowTest : public FrontEndFixture {
 protected:
  void SetUp() override {
    FrontEndFixture::SetUp();
    HostReset();
    gCorvexEdition = false;
    // The manager draws no frames (each would rasterise the whole display);
    // the tests that look at pixels draw the window themselves.
    manager->Host().isFlipDone = [] { return false; };
    manager->RegisterWindowType("AppWindow", GetAppWindowFactory());
    manager->RegisterWindowType("CustomTextEdit", GetCustomTextEditFactory());
  }
  ProbeScreen* probe = nullptr;  // owned by the window

  void TearDown() override {
    gCorvexEdition = false;
    HostReset();
    FrontEndFixture::TearDown();
  }

  // The game's own start: the main-loop script builds the window.
  TAppWindow* StartGameScripts() {
    EXPECT_TRUE(script->RunScript("scripts/mainloop.lua")) << Log();
    for (TWindow* w : manager->GetTopModal()->GetChildren())
      if (w->IsKindOf(TAppWindow::ClassId())) return static_cast<TAppWindow*>(w);
    return nullptr;
  }
  // The window with a counting screen in place of the load screen.
  TAppWindow* StartWithProbe() {
    TAppWindow* app = StartGameScripts();
    if (!app) return nullptr;
    auto screen = std::make_unique<ProbeScreen>();
    probe = screen.get();
    app->SetScreen(std::move(screen));
    return app;
  }
  // Runs until the window has replaced `screen`; false after `limitMs`.
  // The new screen may be built where the old one was, so screens are told
  // apart by their serial numbers, not by their addresses.
  bool RunUntilReplaced(TAppWindow* app, const CScreen* screen, uint32_t limitMs = 3000) {
    const unsigned serial = SerialOf(screen);
    for (uint32_t t = 0; t < limitMs && SerialOf(app->GetScreen()) == serial; t += 10) Run(10);
    return SerialOf(app->GetScreen()) != serial;
  }
  static unsigned SerialOf(const CScreen* screen) { return screen ? screen->GetSerial() : 0; }
  // `ms` of engine time in idle passes `step` ms apart, as the main loop makes them.
  void Run(uint32_t ms, uint32_t step = 5) {
    TEvent idle;
    idle.type = TEvent::kIdle;
    for (uint32_t t = 0; t < ms; t += step) {
      Advance(step);
      manager->HandleEvent(idle);
    }
  }
};

TEST_F(AppWindowTest, GameScriptsBuildTheWindowWithTheNameField) {
  TAppWindow* app = StartGameScripts();
  ASSERT_NE(app, nullptr) << Log();
  EXPECT_EQ(app->GetRect(), TRect(0, 0, 800, 600));
  EXPECT_EQ(manager->GetFocus(), app);
  EXPECT_TRUE(manager->HasCapture(app));
  ASSERT_NE(app->GetScreen(), nullptr);
  TWindow* name = app->FindChild("nameedit", -1);
  ASSERT_NE(name, nullptr);
  EXPECT_TRUE(name->IsKindOf(CustomTextEdit::ClassId()));
  EXPECT_EQ(name->GetWidth(), 0);
  Run(200);
  EXPECT_EQ(Log().find("Failed to run script"), std::string::npos) << Log();
}

// Ten missed ticks are caught up at once; a lag past a second starts afresh.
TEST_F(AppWindowTest, HundredHertzStepCatchesUp) {
  TAppWindow* app = StartWithProbe();
  ASSERT_NE(app, nullptr);
  Run(100, 1);
  EXPECT_NEAR(probe->updates, 10, 1);
  const int before = probe->updates;
  TEvent idle;
  idle.type = TEvent::kIdle;
  Advance(100);
  manager->HandleEvent(idle);
  EXPECT_GE(probe->updates - before, 9);  // one pass, every missed tick
  EXPECT_LE(probe->updates - before, 10);
  const int late = probe->updates;
  Advance(5000);
  manager->HandleEvent(idle);
  EXPECT_LE(probe->updates - late, 2);
  Run(50);
  EXPECT_NEAR(probe->updates - late, 5, 2);
}

TEST_F(AppWindowTest, ScreensByNameFromTheTable) {
  TAppWindow* app = StartWithProbe();
  ASSERT_NE(app, nullptr);
  for (const char* name : {"MenuScreen", "GameScreen", "ArcadeScreen", "HiscoreScreen", "HowToPlayScreen",
                           "StoryScreen", "MoreInfoScreen"}) {
    CScreen* old = app->GetScreen();
    ASSERT_NE(old, nullptr) << name;
    old->RequestScreen(name, 1);
    ASSERT_TRUE(RunUntilReplaced(app, old)) << name;
    ASSERT_NE(app->GetScreen(), nullptr) << name;
    EXPECT_TRUE(app->GetScreen()->IsActive()) << name;
    EXPECT_EQ(app->GetScreen()->GetFade(), 1.0f) << name;
  }
  EXPECT_EQ(Log().find("Undefined change screen name:"), std::string::npos);
  EXPECT_EQ(gRes.soundPlayLists[0].size(), 0u);  // the opening whoosh stops at the change
}

// An unknown name is logged and leaves no screen; the window goes on without
// one, and input and drawing find nothing to do.
TEST_F(AppWindowTest, UnknownNameLeavesNoScreen) {
  TAppWindow* app = StartWithProbe();
  probe->RequestScreen("Menuscreen", 0);
  ASSERT_TRUE(RunUntilReplaced(app, probe));
  EXPECT_EQ(app->GetScreen(), nullptr);
  EXPECT_NE(Log().find("Undefined change screen name:"), std::string::npos);
  Run(100);
  app->OnMouseDown(TPoint(10, 10));
  app->OnMouseMove(TPoint(20, 30));
  app->OnMouseButton(TPoint(20, 30), 6);
  app->OnKeyDown(13, 0);
  const gfx::ArgbImage frame = Frame([&] { app->Draw(); });
  EXPECT_EQ(frame.width, 800);
  EXPECT_EQ(gPlayState.pointerX, 20);
  EXPECT_EQ(gPlayState.pointerY, 30);
}

TEST_F(AppWindowTest, QuitGameQueuesTheQuit) {
  int quits = 0;
  manager->Host().postQuit = [&](int) { ++quits; };
  TAppWindow* app = StartWithProbe();
  probe->RequestScreen("QuitGame", 0);
  ASSERT_TRUE(RunUntilReplaced(app, probe));
  EXPECT_EQ(app->GetScreen(), nullptr);
  Run(20);
  EXPECT_EQ(quits, 1);
  EXPECT_EQ(Log().find("Undefined change screen name:"), std::string::npos);
}

// The page's menu and restart requests count only in the first web edition
// and only from its first screen change on; they go to the menu without the
// closing animation.
TEST_F(AppWindowTest, HostRequestsSendThePlayerToTheMenu) {
  gCorvexEdition = true;
  SetCorvexEdition();
  TAppWindow* app = StartWithProbe();
  HostCommand(1);  // menu, while the first screen is up: kept for later
  Run(100);
  EXPECT_TRUE(probe->IsActive());
  EXPECT_FALSE(app->IsHostMode());
  probe->RequestScreen("StoryScreen", 0);
  ASSERT_TRUE(RunUntilReplaced(app, probe));
  EXPECT_TRUE(app->IsHostMode());
  CScreen* story = app->GetScreen();
  Run(10);
  EXPECT_FALSE(story->IsActive());
  EXPECT_EQ(story->GetNextScreenName(), TString("MenuScreen"));
  EXPECT_EQ(story->GetFade(), 1.0f);
  // Only the hold: half a second, not the second and a half of a full change.
  ASSERT_TRUE(RunUntilReplaced(app, story, 600));

  CScreen* menu = app->GetScreen();
  Run(300);
  HostCommand(8);  // restart
  Run(10);
  EXPECT_EQ(menu->GetNextScreenName(), TString("MenuScreen"));
  ASSERT_TRUE(RunUntilReplaced(app, menu, 600));

  // Without a screen a request does nothing.
  app->GetScreen()->RequestScreen("NoSuchScreen", 0);
  ASSERT_TRUE(RunUntilReplaced(app, app->GetScreen()));
  ASSERT_EQ(app->GetScreen(), nullptr);
  HostCommand(1);
  Run(20);
  EXPECT_EQ(app->GetScreen(), nullptr);
}

TEST_F(AppWindowTest, InputReachesTheActiveScreen) {
  TAppWindow* app = StartWithProbe();
  app->OnMouseMove(TPoint(120, 80));
  app->OnMouseDown(TPoint(121, 81));
  app->OnMouseUp(TPoint(122, 82));
  app->OnMouseButton(TPoint(0, 0), 6);
  app->OnMouseButton(TPoint(0, 0), 7);
  app->OnMouseButton(TPoint(0, 0), 3);
  app->OnKeyDown(80, 0);
  // A press reaches the screen as a move to its point first.
  EXPECT_EQ(probe->events, (std::vector<std::string>{"move 120,80", "move 121,81", "down 121,81", "up 122,82",
                                                     "wheel+", "wheel-", "key 80"}));
  EXPECT_EQ(gPlayState.pointerX, 120);
  probe->RequestScreen("MenuScreen", 0);
  app->OnMouseDown(TPoint(1, 1));
  app->OnKeyDown(65, 0);
  app->OnMouseMove(TPoint(300, 200));
  EXPECT_EQ(probe->events.size(), 7u);
  EXPECT_EQ(gPlayState.pointerX, 300);  // the pointer is kept all the same
}

// A new screen learns where the pointer rests: the button under it lights,
// and a click there without a move takes it. Outside the window the pointer
// is not handed on; a press, which says where the pointer is, still counts.
TEST_F(AppWindowTest, ANewScreenTakesAClickOnTheButtonUnderTheRestingPointer) {
  TAppWindow* app = StartWithProbe();
  const TPoint start(253 + 20, 260 + 10);  // on the menu's start button
  CScreen* old = probe;
  for (bool inside : {false, true}) {
    app->OnMouseMove(start);
    if (!inside) app->OnMouseLeave();
    old->RequestScreen("MenuScreen", 0);
    ASSERT_TRUE(RunUntilReplaced(app, old));
    auto* menu = dynamic_cast<MenuScreen*>(app->GetScreen());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetButton(MenuScreen::kStart).state, inside ? ImageButton::kHover : ImageButton::kNormal);
    app->OnMouseDown(start);
    Run(20);
    EXPECT_NE(menu->GetDialog(), nullptr) << inside;
    old = menu;
  }
}

// Another window taking the focus or a modal window emptying the capture list
// is undone at the next tick.
TEST_F(AppWindowTest, KeepsTheFocusAndTheCapture) {
  TAppWindow* app = StartWithProbe();
  manager->SetFocus(manager->GetMainWindow());
  manager->ReleaseMouse(app);
  Run(10);
  EXPECT_EQ(manager->GetFocus(), app);
  EXPECT_TRUE(manager->HasCapture(app));
}

// What the player sees: the screen, then the pointer sprite where the pointer is.
TEST_F(AppWindowTest, DrawsTheScreenAndThePointer) {
  TAppWindow* app = StartWithProbe();
  SetPointerSprite(GlobalTexture(kPointerArrow), TVec2(3, 2), 1);
  const gfx::ArgbImage outside = Frame([&] { app->Draw(); });
  app->OnMouseMove(TPoint(300, 200));
  const gfx::ArgbImage inside = Frame([&] { app->Draw(); });
  app->OnMouseLeave();
  const gfx::ArgbImage left = Frame([&] { app->Draw(); });
  int changed = 0;
  for (int y = 200; y < 220; ++y)
    for (int x = 300; x < 312; ++x) changed += Rgb(inside, x, y) != Rgb(outside, x, y);
  EXPECT_GT(changed, 20);
  EXPECT_EQ(Rgb(left, 305, 208), Rgb(outside, 305, 208));
}

}  // namespace
