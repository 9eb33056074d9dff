// Layered windows and buttons built by layout scripts: looks by state, push,
// toggle and radio kinds, groups, clicks and their messages, close and
// send-to-parent, actions, the default button and masks.
#include <algorithm>
#include <string>
#include <vector>

#include "ScriptWidgetFixture.h"
#include "ui/widgets/TButton.h"

namespace {

// Tests build dialogs from Lua strings, send pointer or key events at fixed positions, and then
// compare button state, visible children and the messages the script received. Positions in the
// layout serve directly as event positions, so a button at x = 100 with w = 80 is hit at 110.
// Received empties its record as it returns it, so a second check in the same test sees new
// messages only. Its entries are a message number, a colon and a name or other text.
class ButtonTest : public ScriptWidgetFixture {
 protected:
  // Gives null both for a missing window and for one of another kind; the kind check is what makes
  // the downcast valid.
  TButton* Button(const char* name) {
    TWindow* w = Find(name);
    return w && w->IsKindOf(TButton::ClassId()) ? static_cast<TButton*>(w) : nullptr;
  }
  // The names of the visible children of a window, in creation order.
  std::string Shown(const char* name) {
    // GetChildren lists the newest child first, so inserting at the front turns the list back into
    // creation order. The named window must exist, as Find's result is used directly.
    std::vector<std::string> names;
    for (TWindow* child : Find(name)->GetChildren())
      if (child->HasFlag(TWindow::kVisible)) names.insert(names.begin(), child->GetName().CStr());
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ",") + n;
    return out;
  }
};

// Records the toggled bit each time the button runs its action.
class RecordToggle : public TButton::Action {
 public:
  // The vector stays the caller's and must be alive whenever the action runs.
  explicit RecordToggle(std::vector<bool>* seen) : mSeen(seen) {}
  void Run(TButton* button) override { mSeen->push_back(button->GetToggled()); }

 private:
  std::vector<bool>* mSeen;
};

// Closes the modal window named at construction.
class CloseAction : public TButton::Action {
 public:
  explicit CloseAction(TString id) : mId(std::move(id)) {}
  // Pops the modal window from inside the button's own event handling, which lets a test see what
  // a button does once its dialog is closed under it.
  void Run(TButton*) override { TWindowManager::Instance()->DoPopModal(mId); }

 private:
  TString mId;
};

TEST_F(ButtonTest, ToggleLooksFollowStateAndTheMessageComesBeforeTheFlip) {
  // Layers 0 to 3 hold the looks off, on, off with hover and on with hover; the label is on all
  // layers and so shows beside each of them.
  Do("PushModal('d')  MakeDialog{ Button{ name = 't', type = kToggle, x = 100, y = 100, w = 80, h = 20,"
     "  SelectLayer(0), Window{ name = 'off' }, SelectLayer(1), Window{ name = 'on' },"
     "  SelectLayer(2), Window{ name = 'offhover' }, SelectLayer(3), Window{ name = 'onhover' },"
     "  SelectLayer(kAllLayers), Window{ name = 'label' } } }");
  TButton* t = Button("t");
  ASSERT_NE(t, nullptr);
  std::vector<bool> seen;
  t->SetAction(new RecordToggle(&seen));
  EXPECT_EQ(Shown("t"), "off,label");
  Send(TEvent::kMouseMove, 110, 105);
  EXPECT_EQ(Shown("t"), "offhover,label");
  EXPECT_TRUE(mManager->HasCapture(t));
  Send(TEvent::kLeftDown, 110, 105);
  EXPECT_EQ(Shown("t"), "on,label");  // the look it would take
  Send(TEvent::kLeftUp, 110, 105);
  EXPECT_EQ(Shown("t"), "onhover,label");
  EXPECT_TRUE(t->GetToggled());
  // Leaving ends hover and capture but keeps the toggled bit, so the look falls from layer 3 to
  // layer 1.
  Send(TEvent::kMouseMove, 300, 300);
  EXPECT_EQ(Shown("t"), "on,label");
  EXPECT_FALSE(mManager->HasCapture(t));
  ClickAt(110, 105);
  // The pointer has to leave first, or the hover look of the off state would show instead of the
  // plain one.
  Send(TEvent::kMouseMove, 300, 300);
  EXPECT_EQ(Shown("t"), "off,label");
  EXPECT_FALSE(t->GetToggled());
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));  // each click's action ran before its flip
  // Click messages wait in a queue until they are delivered here.
  mManager->DeliverMessages();
  EXPECT_EQ(Received(), (std::vector<std::string>{"3:t", "3:t"}));
  EXPECT_EQ(String("GetButtonToggleState('t')"), "false");
  Do("SetButtonToggleState('t', true)");
  EXPECT_EQ(Shown("t"), "on,label");
}

TEST_F(ButtonTest, RadioGroupsSwitchOffTheirOtherMembersOnly) {
  // The second BeginGroup ends the reach of the first: r1 to r3 belong together and r4 stands
  // apart. The buttons in 'loose' follow no BeginGroup in their own parent.
  Do("PushModal('d')  MakeDialog{"
     "  BeginGroup(), Button{ name = 'r1', type = kRadio, x = 0, y = 0, w = 50, h = 20 },"
     "  Button{ name = 'r2', type = kRadio, x = 0, y = 30, w = 50, h = 20 },"
     "  Button{ name = 'r3', type = kRadio, x = 0, y = 60, w = 50, h = 20 },"
     "  BeginGroup(), Button{ name = 'r4', type = kRadio, on = true, x = 0, y = 90, w = 50, h = 20 },"
     "  Window{ name = 'loose', x = 200, w = 200, h = 200,"
     "    Button{ name = 'u1', type = kRadio, on = true, w = 50, h = 20 },"
     "    Button{ name = 'u2', type = kRadio, y = 30, w = 50, h = 20 } } }");
  // Two members are set on through the flag, so the click on r3 has more than its nearest
  // neighbour to switch off.
  Button("r1")->SetButtonFlag(TButton::kToggledOn, true);
  Button("r2")->SetButtonFlag(TButton::kToggledOn, true);
  ClickAt(10, 65);
  EXPECT_EQ(String("GetButtonToggleState('r1')"), "false");
  EXPECT_EQ(String("GetButtonToggleState('r2')"), "false");
  EXPECT_EQ(String("GetButtonToggleState('r3')"), "true");
  EXPECT_EQ(String("GetButtonToggleState('r4')"), "true");
  ClickAt(10, 65);  // a radio button stays on
  EXPECT_EQ(String("GetButtonToggleState('r3')"), "true");
  // The second click changes no state but still sends its message.
  EXPECT_EQ(Received(), (std::vector<std::string>{"3:r3", "3:r3"}));
  // Without a group start nothing else changes.
  Do("SetButtonToggleState('u2', true)");
  EXPECT_EQ(String("GetButtonToggleState('u1')"), "true");
  EXPECT_EQ(String("GetButtonToggleState('u2')"), "true");
}

TEST_F(ButtonTest, CloseButtonEndsItsDialogWithItsName) {
  WriteScript("dlg.lua", "MakeDialog{ name = 'dlg', Button{ name = 'ok', close = true, x = 10, y = 10, w = 50, h = 20 } }");
  // DoModal waits for the dialog's result, so the script runs as a coroutine; the WaitForMessage
  // after it keeps the coroutine there to receive messages.
  Start("result = DoModal('dlg.lua')  WaitForMessage()");
  ASSERT_EQ(String("GetWindowDepth()"), "2");
  // The id must be read before the click, since the dialog is no longer the top window afterwards.
  const std::string id = mManager->GetTopModal()->FormatId().CStr();
  ClickAt(20, 20);
  mManager->ProcessDeletions();
  mManager->DeliverMessages();
  EXPECT_EQ(String("result"), "ok");
  EXPECT_EQ(String("GetWindowDepth()"), "1");
  // The button's message comes before the closing message, which carries the dialog's id.
  EXPECT_EQ(Received(), (std::vector<std::string>{"3:ok", "6:" + id}));
}

TEST_F(ButtonTest, SendToParentAddressesTheModalWindowBelow) {
  wintest::Log log;
  // The probe lies under the dialog pushed next and logs what reaches it, so a message sent to the
  // parent can be told from one that stays.
  mManager->PushModal(new wintest::ModalProbe("outer", &log));
  Do("PushModal('inner')  MakeDialog{ Button{ name = 'up', sendToParent = true, w = 50, h = 20 },"
     "  Button{ name = 'plain', y = 30, w = 50, h = 20 } }");
  ClickAt(5, 5);
  ClickAt(5, 35);
  EXPECT_EQ(log, (wintest::Log{"outer.msg3:up"}));
  // The script receives both clicks; sendToParent adds a receiver and does not replace this one.
  EXPECT_EQ(Received(), (std::vector<std::string>{"3:up", "3:plain"}));
}

TEST_F(ButtonTest, ScriptCommandsRunInTheWaitingCoroutine) {
  // One command is given in the layout and one set later by name. The last SetCommand names no
  // window and must not disturb the others.
  Do("PushModal('d')  MakeDialog{ Button{ name = 'a', w = 50, h = 20, command = function() ranA = 1 end },"
     "  Button{ name = 'b', y = 30, w = 50, h = 20 } }"
     "SetCommand('b', function() ranB = 2 end)  SetCommand('nothing', function() end)");
  Start("while true do WaitForMessage() end");
  ClickAt(5, 5);
  ClickAt(5, 35);
  EXPECT_EQ(String("ranA"), "1");
  EXPECT_EQ(String("ranB"), "2");
  // For each click the command's message precedes the button's own, so the function has its turn
  // before the click is reported.
  EXPECT_EQ(Received(), (std::vector<std::string>{"8:LuaAction:a", "3:a", "8:LuaAction:b", "3:b"}));
  EXPECT_EQ(String("GetLabel('a')"), "");  // a button without a label window
}

TEST_F(ButtonTest, EnterClicksTheDefaultButtonUnlessItTookTheKey) {
  struct Case {
    const char* what;
    bool closes, hidden;
    std::vector<std::string> received;
    const char* depth;
  };
  // A depth of 2 means the dialog is still open. With a plain default the key message arrives
  // before the click; a closing action leaves neither message, and a hidden default leaves just
  // the key.
  const Case cases[] = {
      {"plain default", false, false, {"2:", "3:go"}, "2"},
      {"closing action", true, false, {}, "1"},
      {"hidden default", false, true, {"2:"}, "2"},
  };
  for (const Case& c : cases) {
    // The default button sits inside 'box', so Enter has to find it below the dialog's direct
    // children.
    Do("id = PushModal('d')  MakeDialog{ Window{ name = 'box', w = 100, h = 100,"
       "  Button{ name = 'go', default = true, w = 10, h = 10 } } }");
    if (c.closes) Button("go")->SetAction(new CloseAction(String("id").c_str()));
    if (c.hidden) Do("EnableWindow('go', false)");
    Send(TEvent::kChar, 0, 0, 13);
    mManager->DeliverMessages();
    EXPECT_EQ(Received(), c.received) << c.what;
    EXPECT_EQ(String("GetWindowDepth()"), c.depth) << c.what;
    // Brings the depth back for the next case. After the closing action the id is already gone,
    // and popping it again must change nothing.
    Do("DoPopModal(id)");
    mManager->ProcessDeletions();
    mManager->DeliverMessages();
    // Discards what the clean-up sent, so the next case starts with an empty record.
    Received();
  }
}

TEST_F(ButtonTest, PointerLeavingAndHidingEndHoverAndPress) {
  Do("PushModal('d')  MakeDialog{ Button{ name = 'h', x = 100, y = 100, w = 50, h = 20 } }");
  TButton* h = Button("h");
  Send(TEvent::kMouseMove, 110, 110);
  EXPECT_EQ(h->GetState(), TButton::kHover);
  // Hiding must end hover and capture by itself, as no pointer event follows before the checks.
  Do("EnableWindow('h', false)");
  EXPECT_EQ(h->GetState(), TButton::kIdle);
  EXPECT_FALSE(mManager->HasCapture(h));
  Do("EnableWindow('h', true)");
  // Pressed inside, released outside: no click.
  Send(TEvent::kMouseMove, 110, 110);
  Send(TEvent::kLeftDown, 110, 110);
  EXPECT_EQ(h->GetState(), TButton::kPressed);
  Send(TEvent::kMouseMove, 10, 10);
  Send(TEvent::kLeftUp, 10, 10);
  mManager->DeliverMessages();
  EXPECT_EQ(h->GetState(), TButton::kIdle);
  EXPECT_EQ(Received(), (std::vector<std::string>{"4:mouse:up"}));  // the dialog's, not the button's
  // A modal window pushed over a hovered button leaves it idle.
  Send(TEvent::kMouseMove, 110, 110);
  // No pointer move is sent here either: the push alone has to end the hover.
  Do("PushModal('over')");
  EXPECT_EQ(h->GetState(), TButton::kIdle);
}

TEST_F(ButtonTest, MaskPixelsDecideWhereTheButtonIsHit) {
  Do("PushModal('d')  MakeDialog{ Button{ name = 'm', w = 30, h = 20 } }");
  // Every colour byte 19; green 20; alpha alone.
  const uint32_t mask[] = {0x00131313, 0x00001400, 0xFF000000};
  // Three mask pixels over 30 window pixels give columns 10 wide, so x = 5, 15 and 25 read pixels
  // 0, 1 and 2. A colour byte of 19 misses, 20 hits, and alpha does not count.
  Button("m")->SetMask(mask, 3, 1);
  for (int x : {5, 15, 25}) ClickAt(x, 10);
  EXPECT_EQ(Received(), (std::vector<std::string>{"3:m"}));
  // The last click fell on a masked-out column, which counts as outside the button, so hover and
  // capture are gone.
  EXPECT_EQ(Button("m")->GetState(), TButton::kIdle);
  EXPECT_TRUE(mManager->GetCapture().empty());
  // Scaled: the button twice the mask's size still reads the middle column.
  Find("m")->SetSize(60, 20);
  // At width 60, x = 35 gives 35 * 3 / 60 = 1, the green pixel, and x = 45 gives 2, which misses.
  ClickAt(35, 10);
  ClickAt(45, 10);
  EXPECT_EQ(Received(), (std::vector<std::string>{"3:m"}));
}

}  // namespace
