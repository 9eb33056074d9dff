// The message queue and delivery, the modal stack, closing by name or
// identity string, and the default action.
#include "WindowTestKit.h"

using namespace wintest;

namespace {

// Sends messages through the manager's queue and reads their route from one log that the probe
// windows and the recording script both write to, so the order of the lines is the order of the
// calls. A test builds its windows, clears the log, then queues and delivers. The clear has to
// follow the building, because pushing a modal window writes lines of its own. Delivery is started
// either directly or by sending an input event.
class Messages : public ManagerFixture {
 public:
  void SetUp() override {
    ManagerFixture::SetUp();
    manager->SetWindowScript(new RecordingScript(&log));
    // Drops what the set-up itself logged; tests that compare the whole log without clearing it
    // first depend on this.
    log.clear();
  }
  void Deliver() { manager->DeliverMessages(); }
};

}  // namespace

TEST_F(Messages, DeliveryBubblesToTheModalWindowThenItsFocusChildThenTheScripts) {
  ModalProbe* dialog = Push("dialog", TRect(0, 0, 300, 300));
  Probe* box = Add(dialog, "box", TRect(0, 0, 100, 100));
  Probe* item = Add(box, "item", TRect(0, 0, 10, 10));
  // The last argument lists the calls this probe takes. It takes "taken" but not "pressed", so
  // only "pressed" travels on to the script.
  Probe* field = Add(dialog, "field", TRect(0, 0, 10, 10), {"msg3:taken"});
  dialog->SetFocusChild(field);
  log.clear();
  manager->QueueMessage(new TMessage(3, "pressed", item));
  manager->QueueMessage(new TMessage(3, "taken", item));
  Deliver();
  EXPECT_EQ(log, (Log{"item.msg3:pressed", "box.msg3:pressed", "dialog.msg3:pressed", "field.msg3:pressed",
                      "script:3:pressed", "item.msg3:taken", "box.msg3:taken", "dialog.msg3:taken",
                      "field.msg3:taken"}));
  EXPECT_EQ(manager->GetQueueLength(), 0u);
}

TEST_F(Messages, AMessageForAWindowHandedToDeleteLaterIsRoutedAnew) {
  ModalProbe* dialog = Push("dialog", TRect(0, 0, 300, 300));
  Probe* box = Add(dialog, "box", TRect(0, 0, 100, 100));
  Probe* item = Add(box, "item", TRect(0, 0, 10, 10));
  manager->QueueMessage(new TMessage(3, "a", item));
  manager->QueueMessage(new TMessage(3, "b", box));
  manager->DeleteLater(box);  // takes item with it
  // Reading box here relies on DeleteLater postponing the delete itself: the window is already
  // detached, but it lives until a later event runs the deletions.
  EXPECT_EQ(box->GetParent(), nullptr) << "taken out of the tree at once";
  log.clear();
  Deliver();
  EXPECT_EQ(log, (Log{"dialog.msg3:a", "script:3:a", "dialog.msg3:b", "script:3:b"}))
      << "both go to the focus window (the dialog) instead";
}

TEST_F(Messages, MessagesQueuedDuringDeliveryArriveInTheSameCall) {
  // Taking "first" keeps it from bubbling. "second" is not taken, so it climbs to root and the
  // script, which shows that it got a full delivery of its own.
  Probe* a = Add(root, "a", TRect(0, 0, 10, 10), {"msg3:first"});
  a->hook = [&](const std::string& op) {
    if (op == "msg3:first") manager->QueueMessage(new TMessage(3, "second", a));
  };
  manager->QueueMessage(new TMessage(3, "first", a));
  Deliver();
  EXPECT_EQ(log, (Log{"a.msg3:first", "a.msg3:second", "root.msg3:second", "script:3:second"}));
}

TEST_F(Messages, AnEndingProgramStopsAnEndlessChainOfMessagesBetweenDeliveries) {
  // Each message answered by a new one: only the program's end stops the chain.
  Probe* a = Add(root, "a", TRect(0, 0, 10, 10), {"msg3:again"});
  int delivered = 0;
  a->hook = [&](const std::string&) {
    ++delivered;
    manager->QueueMessage(new TMessage(3, "again", a));
  };
  int asked = 0;
  // Asked once before each delivery. The first 50 calls answer false and let 50 messages through;
  // the 51st answers true and stops the loop, leaving the message that the 50th delivery queued.
  manager->Host().quitPending = [&] { return ++asked > 50; };
  manager->QueueMessage(new TMessage(3, "again", a));
  Deliver();
  EXPECT_EQ(delivered, 50);
  EXPECT_EQ(manager->GetQueueLength(), 1u) << "the rest waits in the queue";
  manager->Host().quitPending = nullptr;
  // Both callbacks must be gone before the next delivery: a pending quit would stop it again, and
  // the hook would refill the queue without end.
  a->hook = nullptr;
  Deliver();
  EXPECT_EQ(manager->GetQueueLength(), 0u);
}

// A message for the window under the top modal window climbs from there to
// that window's own modal window and its focus child; the top modal window
// never sees it.
TEST_F(Messages, AMessageForTheParentOfTheTopModalWindowStaysBelowIt) {
  Probe* field = Add(root, "field", TRect(0, 0, 10, 10));
  root->SetFocusChild(field);
  ModalProbe* dialog = Push("dialog", TRect(0, 0, 300, 300));
  Probe* box = Add(dialog, "box", TRect(0, 0, 10, 10));
  dialog->SetFocusChild(box);
  ModalProbe* top = Push("top", TRect(0, 0, 100, 100));
  // A pushed modal window becomes a child of the one below it, so the tree alone would let a climb
  // run on from dialog to root. The stop at the nearest modal window prevents that.
  ASSERT_EQ(top->GetParent(), dialog);
  // A target that is itself modal ends the climb at once, as dialog and root show. box is logged
  // twice because it is both the target and dialog's focus child, and a window that has already
  // declined is asked again in its second role.
  const struct {
    TWindow* target;
    Log seen;
  } cases[] = {
      {dialog, {"dialog.msg3:m", "box.msg3:m", "script:3:m"}},
      {root, {"root.msg3:m", "field.msg3:m", "script:3:m"}},
      {box, {"box.msg3:m", "dialog.msg3:m", "box.msg3:m", "script:3:m"}},
  };
  for (const auto& c : cases) {
    log.clear();
    manager->QueueMessage(new TMessage(3, "m", c.target));
    Deliver();
    EXPECT_EQ(log, c.seen) << c.target->GetName().CStr();
  }
}

TEST_F(Messages, QuitIsActedOnBeforeTheTargetAndMessagesWithoutReceiverAreDeleted) {
  // Had the quit message been offered to this window, the log would hold a line for it; the empty
  // log below proves that the manager acted first.
  Probe* a = Add(root, "a", TRect(0, 0, 10, 10), {"msg5:"});
  manager->QueueMessage(new TMessage(TMessage::kQuitNow, "", a));
  Deliver();
  EXPECT_EQ(quits, (std::vector<int>{0}));
  EXPECT_TRUE(log.empty());

  // Without a script runtime an untaken message is deleted (ASan: exactly once).
  manager->SetWindowScript(nullptr);
  manager->QueueMessage(new TMessage(3, "nobody"));
  Deliver();
  // Starts the climb at the given window without going through the queue. The queued message
  // before it named no target and therefore began at the focus window, root.
  manager->DeliverTo(a, new TMessage(3, "direct"));
  EXPECT_EQ(log, (Log{"root.msg3:nobody", "a.msg3:direct", "root.msg3:direct"}));

  // A detached window: the climb finds no modal window.
  TWindow loose;
  manager->DeliverTo(&loose, new TMessage(3, "loose"));
  // An empty stack: no receiver at all.
  TWindowManager empty;
  empty.QueueMessage(new TMessage(3, "void"));
  empty.DeliverMessages();
  EXPECT_EQ(empty.GetQueueLength(), 0u);
}

TEST_F(Messages, CloseMessagesAndDoPopModalPopByNameOrIdentity) {
  ModalProbe* first = Push("first");
  ModalProbe* second = Push("second");
  Push("third");
  EXPECT_TRUE(first->GetClock().IsPaused());
  log.clear();
  // Names a window that is not on top: third, which lies above second, goes with it, and first
  // becomes the top.
  manager->DoPopModal("second");
  EXPECT_EQ(manager->GetTopModal(), first);
  EXPECT_FALSE(first->GetClock().IsPaused()) << "the new top's clock resumes";
  EXPECT_EQ(manager->GetFocus(), first);
  EXPECT_TRUE(manager->HasStackChanged());
  (void)second;

  // The next event destroys them; each queues its closed message with its identity.
  const TString firstId = first->FormatId();
  ModalProbe* fourth = Push("fourth");
  const TString fourthId = fourth->FormatId();
  log.clear();
  manager->QueueMessage(new TMessage(TMessage::kCloseWindow, fourthId));
  Send(TEvent::kIdle);
  EXPECT_EQ(manager->GetTopModal(), first);
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[0], "fourth.msg1:" + std::string(fourthId.CStr()));
  Send(TEvent::kNothing);  // type 2 does not even run the deletions
  Send(TEvent::kHover, 700, 700);
  bool closed = false;
  // Searches for one line instead of comparing the whole log, since the destruction of second and
  // third adds closed messages with their own identities.
  for (const std::string& line : log) closed |= line == "script:6:" + std::string(fourthId.CStr());
  EXPECT_TRUE(closed);

  // A name that matches nothing above the root closes nothing, and is consumed.
  log.clear();
  manager->QueueMessage(new TMessage(TMessage::kCloseWindow, "nobody"));
  manager->QueueMessage(new TMessage(TMessage::kCloseWindow, "root"));
  Deliver();
  EXPECT_EQ(manager->GetTopModal(), first);
  EXPECT_EQ(log, (Log{"first.msg1:nobody", "first.msg1:root"}));
  manager->DoPopModal(firstId);
  EXPECT_EQ(manager->GetTopModal(), root);
}

TEST_F(Messages, EnterDeliversTheDefaultActionToTheFocusWindowAndUp) {
  ModalProbe* dialog = Push("dialog", TRect(0, 0, 300, 300));
  auto* edit = Add(dialog, "edit", TRect(0, 0, 10, 10));
  Probe* other = Add(dialog, "other", TRect(0, 0, 10, 10));
  dialog->SetFocusChild(other);
  // Focus and focus child are different windows on purpose: the action starts at edit, and other
  // is reached only after the dialog has declined.
  manager->SetFocus(edit);
  log.clear();
  Send(TEvent::kChar, 0, 0, 13);
  EXPECT_EQ(log, (Log{"edit.char13", "edit.msg2:", "dialog.msg2:", "other.msg2:", "script:2:"}));
}

TEST_F(Messages, WindowTypesAndTheScriptFlagGoThroughTheRuntime) {
  struct Types : RecordingScript {
    using RecordingScript::RecordingScript;
    std::vector<std::string> names;
    void OnAttachManager(TWindowManager*) override { names.push_back("attached"); }
    // The manager passes this answer on to its caller, so true here is what the registration below
    // returns.
    bool RegisterWindowType(const TString& name, TWindowFactory) override {
      names.push_back(name.CStr());
      return true;
    }
    void PushCreation(TWindow* w) override { names.push_back(std::string("push:") + w->GetName().CStr()); }
  };
  auto* script = new Types(&log);
  manager->SetWindowScript(script);
  // The script is installed after root was created, so the manager reports the existing window to
  // it, after attaching itself.
  EXPECT_EQ(script->names, (std::vector<std::string>{"attached", "push:root"}));
  EXPECT_TRUE(manager->RegisterWindowType("AppWindow", &TWindow::Create));
  EXPECT_EQ(script->names.back(), "AppWindow");
  // Returns the previous value, not the new one: setting 1 answers 0, and setting 0 then answers
  // 1.
  EXPECT_EQ(manager->SetScriptFlag(1), 0);
  EXPECT_EQ(manager->SetScriptFlag(0), 1);
  manager->SetWindowScript(nullptr);
  EXPECT_FALSE(manager->RegisterWindowType("AppWindow", &TWindow::Create));
  EXPECT_EQ(manager->SetScriptFlag(1), 0);
}
