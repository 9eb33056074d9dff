// Windows destroyed in the middle of event handling while they hold a role
// (focus, capture, hover, a queued message's target, a modal window's focus
// child, an animation): no pointer to them survives. Meant for the ASan build.
#include "WindowTestKit.h"

using namespace wintest;

namespace {

class Animated : public Probe {
 public:
  using Probe::Probe;
  int updates = 0;
  std::function<void()> onUpdate;
  bool Update() override {
    ++updates;
    if (onUpdate) onUpdate();
    return true;
  }
};

class Lifetime : public ManagerFixture {
 public:
  void SetUp() override {
    ManagerFixture::SetUp();
    dialog = Push("dialog", TRect(0, 0, 400, 400));
    killer = Add(dialog, "killer", TRect(300, 300, 400, 400));
  }
  // Windows in every role, inside a box so that deleting the box takes children too.
  void MakeRoles() {
    box = Add(dialog, "box", TRect(0, 0, 200, 200));
    focus = Add(box, "focus", TRect(0, 0, 10, 10));
    capture = Add(box, "capture", TRect(20, 0, 30, 10));
    hover = Add(dialog, "hover", TRect(200, 0, 300, 100));
    target = Add(box, "target", TRect(40, 0, 50, 10));
    focusChild = Add(dialog, "focuschild", TRect(0, 250, 10, 260));
    Send(TEvent::kMouseMove, 250, 50);  // hover
    ASSERT_EQ(manager->GetHover(), hover);
    dialog->SetFocusChild(focusChild);
    manager->SetFocus(focus);
    manager->CaptureMouse(capture);
    manager->QueueMessage(new TMessage(3, "for-target", target));
  }
  // Exercises every path that could still reach a destroyed window.
  void Exercise() {
    for (int i = 0; i < 2; ++i) {
      Send(TEvent::kMouseMove, 250, 50);
      Send(TEvent::kLeftDown, 5, 5);
      Send(TEvent::kLeftUp, 5, 5);
      Send(TEvent::kMouseLeave);
      Send(TEvent::kKeyDown, 0, 0, 'k');
      Send(TEvent::kChar, 0, 0, 13);
      Send(TEvent::kIdle);
      manager->QueueMessage(new TMessage(3, "late"));
      manager->DeliverMessages();
      dialog->RunTasks(0);
    }
  }

  ModalProbe* dialog = nullptr;
  Probe* killer = nullptr;
  Probe *box = nullptr, *focus = nullptr, *capture = nullptr, *hover = nullptr, *target = nullptr,
        *focusChild = nullptr;
};

}  // namespace

TEST_F(Lifetime, WindowsDeletedLaterInEveryRoleLeaveNoPointer) {
  MakeRoles();
  manager->CaptureMouse(killer);
  killer->hook = [&](const std::string& op) {
    if (op != "down") return;
    for (TWindow* w : {static_cast<TWindow*>(box), static_cast<TWindow*>(hover), static_cast<TWindow*>(focusChild)})
      manager->DeleteLater(w);
  };
  Send(TEvent::kLeftDown, 350, 350);  // killer and capture both hold the capture
  EXPECT_EQ(manager->GetHover(), nullptr);
  Send(TEvent::kIdle);  // the deletions run here
  EXPECT_EQ(manager->GetFocus(), nullptr);
  EXPECT_EQ(dialog->GetFocusChild(), nullptr);
  EXPECT_EQ(manager->GetCapture(), (std::vector<TWindow*>{killer}));
  killer->hook = nullptr;
  manager->ReleaseMouse(killer);
  Exercise();
}

TEST_F(Lifetime, WindowsDeletedAtOnceInEveryRoleLeaveNoPointer) {
  MakeRoles();
  // killer and capture hold the capture in that order: capture is deleted
  // while the capture walk is between the two.
  manager->ReleaseMouse(capture);
  manager->CaptureMouse(killer);
  manager->CaptureMouse(capture);
  killer->hook = [&](const std::string& op) {
    if (op != "down") return;
    dialog->RemoveChild(box);
    delete box;  // focus, capture, target with it
    dialog->RemoveChild(hover);
    delete hover;
    dialog->RemoveChild(focusChild);
    delete focusChild;
  };
  log.clear();
  Send(TEvent::kLeftDown, 350, 350);
  EXPECT_EQ(log, (Log{"killer.down 50,50"})) << "the deleted capturing window is skipped";
  EXPECT_EQ(manager->GetFocus(), dialog) << "the press focused the dialog";
  EXPECT_EQ(manager->GetHover(), nullptr);
  EXPECT_EQ(dialog->GetFocusChild(), nullptr);
  EXPECT_EQ(manager->GetCapture(), (std::vector<TWindow*>{killer}));
  killer->hook = nullptr;
  manager->ReleaseMouse(killer);
  log.clear();
  manager->DeliverMessages();
  EXPECT_EQ(log, (Log{"dialog.msg3:for-target"})) << "the orphaned message is routed anew";
  Exercise();
}

TEST_F(Lifetime, ADestroyedWindowsAnimationLeavesItsTaskList) {
  auto* a = new Animated("a", &log);
  auto* b = new Animated("b", &log);
  dialog->AddChild(a, false);
  dialog->AddChild(b, false);
  a->StartAnimation(0, true, true, false);
  b->StartAnimation(0, true, true, false);
  TWindowAnim* animA = a->GetAnimationIfAny();
  ASSERT_NE(animA, nullptr);
  EXPECT_TRUE(dialog->HasTask(animA));
  dialog->RunTasks(0);
  EXPECT_EQ(a->updates, 1);

  // Outside a pass the task goes with the window.
  dialog->RemoveChild(a);
  delete a;
  EXPECT_FALSE(dialog->HasTask(animA));

  // Inside a pass (one window's update destroys another) the task ends at its
  // next run without touching the window.
  auto* c = new Animated("c", &log);
  dialog->AddChild(c, false);
  c->StartAnimation(0, true, true, false);
  TWindowAnim* animC = c->GetAnimationIfAny();
  b->onUpdate = [&] {
    if (!c) return;
    dialog->RemoveChild(c);
    delete c;
    c = nullptr;
  };
  dialog->RunTasks(0);
  dialog->RunTasks(0);
  EXPECT_FALSE(dialog->HasTask(animC));
  EXPECT_EQ(b->updates, 3);

  // The animation runs on the dialog's clock: it pauses while another modal window is on top.
  TModalWindow* over = Push("over", TRect(0, 0, 10, 10));
  EXPECT_TRUE(dialog->GetClock().IsPaused());
  manager->DoPopModal(over->GetName());
  EXPECT_FALSE(dialog->GetClock().IsPaused());

  // A window outside any modal window has no animation.
  TWindow loose;
  EXPECT_EQ(loose.GetAnimation(), nullptr);
}

TEST_F(Lifetime, TheManagerDestroysTheWholeTreeAndItsQueue) {
  MakeRoles();
  Push("top", TRect(0, 0, 10, 10));
  manager->QueueMessage(new TMessage(3, "left over"));
  manager->DeleteLater(killer);
  manager.reset();  // ASan: every window and message freed once
  EXPECT_EQ(TWindowManager::Instance(), nullptr);
}

TEST_F(Lifetime, AWindowThatDestroysItselfInItsOwnHandlerIsLeftAlone) {
  // Each takes itself out of the tree and deletes itself inside the handler;
  // routing must not touch it afterwards (ASan).
  auto selfDestruct = [&](Probe* w, const char* when) {
    w->hook = [this, w, when](const std::string& op) {
      if (op != when) return;
      w->GetParent()->RemoveChild(w);
      delete w;
    };
  };
  Probe* presser = Add(dialog, "presser", TRect(0, 0, 50, 50));
  selfDestruct(presser, "down");
  Send(TEvent::kLeftDown, 10, 10);
  EXPECT_EQ(dialog->FindChild("presser", -1), nullptr);

  Probe* leaver = Add(dialog, "leaver", TRect(0, 0, 50, 50));
  manager->CaptureMouse(leaver);
  selfDestruct(leaver, "leave");
  Send(TEvent::kLeftDown, 300, 300);  // outside: leave first, then nothing more for it
  EXPECT_TRUE(manager->GetCapture().empty());

  Probe* reader = Add(dialog, "reader", TRect(0, 0, 50, 50));
  selfDestruct(reader, "msg3:bye");
  manager->QueueMessage(new TMessage(3, "bye", reader));
  log.clear();
  Send(TEvent::kHover, 390, 390);  // delivers the queue
  EXPECT_EQ(log, (Log{"killer.hover 90,90", "reader.msg3:bye"})) << "not offered further up";
}
