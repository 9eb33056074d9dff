// Input routing: hit tests, pass-through to the sibling underneath, modal
// stops and their script messages, focus by press, capture and relative mode.
#include "WindowTestKit.h"

using namespace wintest;

namespace {

class FocusableProbe : public Probe {
 public:
  using Probe::Probe;
  FocusableProbe(const char* name, Log* log, std::set<std::string> takes = {}) : Probe(name, log, std::move(takes)) {
    mFlags |= kFocusable;
  }
};

class Routing : public ManagerFixture {
 public:
  void SetUp() override {
    ManagerFixture::SetUp();
    manager->SetWindowScript(new RecordingScript(&log));
    log.clear();
  }
};

}  // namespace

TEST_F(Routing, UnhandledClickFallsToTheSiblingUnderneathThenTheParentUpToTheModalWindow) {
  Probe* back = Add(root, "back", TRect(0, 0, 400, 400));
  Probe* front = Add(root, "front", TRect(100, 100, 300, 300));
  Add(front, "inner", TRect(10, 10, 60, 60));
  (void)back;
  Send(TEvent::kLeftDown, 115, 120);
  EXPECT_EQ(log, (Log{"inner.down 5,10", "front.down 15,20", "back.down 115,120"}));
  EXPECT_EQ(manager->GetHover()->GetName(), TString("inner"));

  // Taken by the window underneath: nothing goes further.
  log.clear();
  Probe* taker = Add(root, "taker", TRect(0, 0, 50, 50), {"down"});
  Add(root, "cover", TRect(0, 0, 50, 50));
  (void)taker;
  Send(TEvent::kLeftDown, 10, 10);
  EXPECT_EQ(log, (Log{"cover.down 10,10", "taker.down 10,10"}));
}

TEST_F(Routing, AModalWindowEndsInputAndTurnsReleasesAndKeysIntoScriptMessages) {
  ModalProbe* dialog = Push("dialog", TRect(100, 100, 400, 400));
  Add(dialog, "label", TRect(0, 0, 50, 50));
  Add(root, "under", TRect(0, 0, 800, 600));  // the root's child under the dialog
  log.clear();
  Send(TEvent::kLeftDown, 110, 110);
  Send(TEvent::kLeftUp, 110, 110);
  EXPECT_EQ(log, (Log{"label.down 10,10", "label.up 10,10", "dialog.msg4:mouse:up", "script:4:mouse:up"}))
      << "the root's windows never see the click";

  // A key with no focus window goes to the top modal window; its character is
  // the low byte of the code.
  log.clear();
  manager->SetFocus(nullptr);
  Send(TEvent::kKeyDown, 0, 0, 0x141);
  EXPECT_EQ(log, (Log{"dialog.msg4:raw:A", "script:4:raw:A"}));
  // Other unhandled types end silently.
  log.clear();
  Send(TEvent::kKeyUp, 0, 0, 0x41);
  Send(TEvent::kDisplayChange);
  EXPECT_TRUE(log.empty());
}

TEST_F(Routing, APressFocusesTheNearestFocusableAncestorEvenWhenHandled) {
  auto* panel = new FocusableProbe("panel", &log);
  root->AddChild(panel, false);
  panel->SetSize(300, 300);
  Add(panel, "button", TRect(0, 0, 100, 100), {"down"});
  Send(TEvent::kLeftDown, 10, 10);
  EXPECT_EQ(manager->GetFocus(), panel);
  EXPECT_EQ(log, (Log{"button.down 10,10", "panel.focus"}));

  // Keys go to the focus window and bubble from there.
  log.clear();
  Send(TEvent::kChar, 0, 0, 'x');
  EXPECT_EQ(log, (Log{"panel.char120"}));
}

TEST_F(Routing, CaptureTakesEveryMouseEventAndSurvivesChangesDuringTheWalk) {
  Probe* a = Add(root, "a", TRect(0, 0, 100, 100));
  Probe* b = Add(root, "b", TRect(200, 200, 300, 300));
  Add(root, "elsewhere", TRect(400, 400, 500, 500));
  manager->CaptureMouse(a);
  manager->CaptureMouse(b);
  manager->CaptureMouse(a);  // no duplicates
  manager->QueueMessage(new TMessage(3, "waiting"));
  log.clear();
  Send(TEvent::kLeftDown, 450, 450);
  EXPECT_EQ(log, (Log{"a.leave", "a.down 450,450", "b.leave", "b.down 250,250"}))
      << "only the capturing windows, each told it is outside first";
  EXPECT_EQ(manager->GetQueueLength(), 1u) << "messages wait for the next event";

  // a's leave releases both: b is skipped, and nothing is touched after.
  log.clear();
  a->hook = [&](const std::string& op) {
    if (op == "leave") {
      manager->ReleaseMouse(a);
      manager->ReleaseMouse(b);
    }
  };
  Send(TEvent::kMouseMove, 450, 450);
  EXPECT_EQ(log, (Log{"a.leave"}));
  EXPECT_TRUE(manager->GetCapture().empty());

  // The leave event goes to every capturing window.
  a->hook = nullptr;
  manager->CaptureMouse(b);
  manager->CaptureMouse(a);
  log.clear();
  Send(TEvent::kMouseLeave);
  EXPECT_EQ(log[0], "b.leave");
  EXPECT_EQ(log[1], "a.leave");
}

// Right and bottom edges are exclusive: the first pixel outside on each side
// tells the capturing window it is outside, and the event still reaches it
// in its own coordinates.
TEST_F(Routing, ACapturingWindowSeesThePointerLeaveAtTheFirstPixelOutsideEachSide) {
  Probe* a = Add(root, "a", TRect(100, 100, 200, 200));
  manager->CaptureMouse(a);
  const struct {
    int x, y;
    Log seen;
  } cases[] = {
      {100, 100, {"a.move 0,0"}},
      {199, 199, {"a.move 99,99"}},
      {99, 150, {"a.leave", "a.move -1,50"}},
      {200, 150, {"a.leave", "a.move 100,50"}},
      {150, 99, {"a.leave", "a.move 50,-1"}},
      {150, 200, {"a.leave", "a.move 50,100"}},
  };
  for (const auto& c : cases) {
    log.clear();
    Send(TEvent::kMouseMove, c.x, c.y);
    EXPECT_EQ(log, c.seen) << c.x << "," << c.y;
  }
}

TEST_F(Routing, RelativeModeMovesReachOnlyCapturingWindowsUnconverted) {
  Probe* a = Add(root, "a", TRect(100, 100, 200, 200));
  mouseMode = 1;
  Send(TEvent::kMouseMove, 5, -3);
  EXPECT_TRUE(log.empty()) << "no capture: the move is dropped";
  manager->CaptureMouse(a);
  Send(TEvent::kMouseMove, 5, -3);
  Send(TEvent::kLeftDown, 150, 150);
  EXPECT_EQ(log, (Log{"a.move 5,-3", "a.down 50,50"})) << "no leave outside in relative mode";
}

TEST_F(Routing, PushingAModalWindowEndsTheCaptureAndMovesTheFocus) {
  Probe* a = Add(root, "a", TRect(0, 0, 10, 10));
  manager->CaptureMouse(a);
  log.clear();
  ModalProbe* dialog = Push("dialog", TRect(0, 0, 0, 0));
  EXPECT_EQ(log, (Log{"a.leave", "creation:dialog"}));
  EXPECT_TRUE(manager->GetCapture().empty());
  EXPECT_EQ(manager->GetFocus(), dialog);
  EXPECT_EQ(dialog->GetRect(), TRect(0, 0, 800, 600)) << "a zero-width modal takes its parent's size";
  EXPECT_EQ(dialog->GetParent(), root);
  EXPECT_TRUE(root->GetClock().IsPaused());
  EXPECT_FALSE(dialog->GetClock().IsPaused());

  // The dialog hands the focus to its focus child.
  auto* field = new FocusableProbe("field", &log);
  dialog->AddChild(field, false);
  dialog->SetFocusChild(field);
  EXPECT_EQ(manager->GetFocus(), field);
}
