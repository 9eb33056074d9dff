/*
 * Drives the window layer on its null backend through the public calls and the test hooks, and
 * checks which messages come out and in what order. Input and posts go into a queue that a test
 * empties with Drain, while messages sent directly arrive in RecordingProc, which appends them to
 * gSent, so a test can tell the two routes apart. Window state, the clock offset, the monitor list
 * and foreign windows outlive a single test, so the fixture resets them in SetUp and TearDown.
 * Moving the clock offset stands in for sleeping, except in the test of WaitMessage, which
 * measures real time.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/window/TestHooks.h"
#include "platform/window/Window.h"

using namespace win;

namespace {

std::vector<Msg> gSent;  // messages that reached the procedure directly

LRESULT RecordingProc(HWND h, uint32_t m, WPARAM wp, LPARAM lp) {
  gSent.push_back(Msg{h, m, wp, lp, 0});
  // The reply differs from the argument, so a sender can tell that this procedure ran: 4 comes
  // back as 5.
  return m == WM_USER ? static_cast<LRESULT>(wp) + 1 : DefWindowProc(h, m, wp, lp);
}

class WindowModel : public ::testing::Test {
 protected:
  void SetUp() override {
    Init(Backend::kNull);
    TestSetClockOffset(0);
    // Cleared before CreateWindow, so anything sent during creation stays in the list. Tests must
    // pick out the messages they want or clear it again.
    gSent.clear();
    ASSERT_TRUE(RegisterClass("Test", RecordingProc));
    mMain = CreateWindow("Test", "t", 0, 0, 0, 480, 360, 0);
    ASSERT_TRUE(IsOwnWindow(mMain));
  }
  void TearDown() override {
    Shutdown();
    TestClearForeignWindows();
    TestSetClockOffset(0);
    TestSetMonitors({});
  }
  // Takes messages until none is ready and returns them in delivery order. Nothing is dispatched,
  // so taking them adds no calls to RecordingProc. Timer and hover messages that the clock offset
  // has made due also come out here.
  std::vector<Msg> Drain() {
    std::vector<Msg> out;
    Msg m;
    while (PeekMessage(&m, true)) out.push_back(m);
    return out;
  }
  HWND mMain = 0;
};

TEST_F(WindowModel, KeysPackAsWindowsDoes) {
  InputFocus(mMain, true);
  InputKey(mMain, VK_SHIFT, true, false);
  InputKey(mMain, VK_INSERT, true, true);
  InputKey(mMain, VK_MENU, true, false);
  InputKey(mMain, 'A', true, false);
  InputChar(mMain, 'a');  // dropped: Alt is down
  InputKey(mMain, VK_MENU, false, false);
  InputChar(mMain, 'b');
  const auto msgs = Drain();
  // InputFocus leaves nothing in the queue. The six are the presses of Shift, Insert, Alt and A,
  // the release of Alt, and the 'b'.
  ASSERT_EQ(msgs.size(), 6u);
  EXPECT_EQ(msgs[1].message, WM_KEYDOWN);
  EXPECT_EQ(msgs[1].wParam, static_cast<WPARAM>(VK_INSERT));
  EXPECT_EQ(msgs[1].lParam & kKeyExtended, kKeyExtended);
  EXPECT_EQ(msgs[2].message, WM_SYSKEYDOWN);  // Alt itself
  EXPECT_EQ(msgs[3].message, WM_SYSKEYDOWN);
  EXPECT_EQ(msgs[3].lParam & kKeyAltContext, kKeyAltContext);
  EXPECT_EQ(msgs[4].message, WM_SYSKEYUP);
  EXPECT_EQ(msgs[5].message, WM_CHAR);
  EXPECT_EQ(msgs[5].wParam, WPARAM{'b'});
  // Shift was never released, so its high bit is set and the value reads as negative. Alt went
  // down and up again and must read exactly 0.
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);  // taken messages update the key state
  EXPECT_EQ(GetKeyState(VK_MENU), 0);
}

TEST_F(WindowModel, MouseMessagesCarryFlagsAndSignedWheel) {
  InputFocus(mMain, true);
  InputKey(mMain, VK_CONTROL, true, false);
  InputMouseMove(mMain, 5, 5);
  InputMouseMove(mMain, 10, -3);  // coalesced with the previous move
  InputButton(mMain, 1, true, 10, 20);
  InputWheel(mMain, -120, 1, 2);
  InputButton(mMain, 3, true, 0, 0);
  const auto msgs = Drain();
  // The Ctrl press is message 0 and the two moves count as one; the right button, the wheel and
  // the extra button make up the rest.
  ASSERT_EQ(msgs.size(), 5u);
  EXPECT_EQ(msgs[1].message, WM_MOUSEMOVE);
  EXPECT_EQ(LoWordSigned(msgs[1].lParam), 10);
  // The coordinates are packed as 16-bit halves, so the high word must be read as signed: -3 is
  // stored as 0xFFFD and would otherwise read as 65533.
  EXPECT_EQ(HiWordSigned(msgs[1].lParam), -3);
  EXPECT_EQ(msgs[2].message, WM_RBUTTONDOWN);
  // The button's own flag is already set in its press message, and Ctrl is added because its key
  // is still held.
  EXPECT_EQ(msgs[2].wParam, MK_RBUTTON | MK_CONTROL);
  EXPECT_EQ(msgs[3].message, WM_MOUSEWHEEL);
  // The wheel step travels in the high word of wParam, again as a signed 16-bit value.
  EXPECT_EQ(HiWordSigned(static_cast<LPARAM>(msgs[3].wParam)), -120);
  EXPECT_EQ(msgs[4].message, WM_XBUTTONDOWN);
  // Only one bit is tested, because the right button and Ctrl have not been released and may show
  // in the flags too.
  EXPECT_TRUE(msgs[4].wParam & MK_XBUTTON1);
}

TEST_F(WindowModel, ActivatingClickIsAnnounced) {
  InputButton(mMain, 0, true, 1, 1);  // window not active yet
  InputButton(mMain, 0, false, 1, 1);
  InputButton(mMain, 0, true, 1, 1);
  // Two presses and a release went in, but just the first press found the window inactive, so each
  // count must stop at one. The comparisons below add 0 or 1.
  int activates = 0, appActivations = 0;
  for (const Msg& m : gSent) {
    activates += m.message == WM_MOUSEACTIVATE;
    appActivations += m.message == WM_ACTIVATEAPP && m.wParam == 1;
  }
  EXPECT_EQ(activates, 1);
  EXPECT_EQ(appActivations, 1);
  EXPECT_EQ(GetForegroundWindow(), mMain);
}

TEST_F(WindowModel, CaptureGoesToItsHolderAndChangesAreSent) {
  const HWND other = CreateWindow("Test", "o", 0, 0, 0, 10, 10, 0);
  SetCapture(mMain);
  InputButton(other, 0, false, 3, 4);  // goes to the capture holder
  // Forgets the sends so far, so that the two expected below can come only from the next two
  // calls.
  gSent.clear();
  SetCapture(other);
  ReleaseCapture();
  const auto msgs = Drain();
  ASSERT_EQ(msgs.size(), 1u);
  // The release was queued while mMain held the capture, so it stays addressed to mMain although
  // the capture has moved on since.
  EXPECT_EQ(msgs[0].hwnd, mMain);
  ASSERT_EQ(gSent.size(), 2u);
  EXPECT_EQ(gSent[0].hwnd, mMain);
  EXPECT_EQ(gSent[0].message, WM_CAPTURECHANGED);
  // The loser of the capture is told who takes over. After ReleaseCapture nobody does, so the
  // second message carries 0.
  EXPECT_EQ(gSent[0].lParam, static_cast<LPARAM>(other));
  EXPECT_EQ(gSent[1].hwnd, other);
  EXPECT_EQ(gSent[1].lParam, 0);
}

TEST_F(WindowModel, HoverAndLeaveAreOneShot) {
  InputMouseMove(mMain, 100, 100);
  Drain();
  // One request arms both parts, yet they are used up separately: the hover fires first and the
  // leave is still armed afterwards.
  TrackMouseEvent(mMain, TME_HOVER | TME_LEAVE);
  EXPECT_TRUE(Drain().empty());
  InputMouseMove(mMain, 102, 101);  // within the slop: the rest goes on
  Drain();
  // The clock offset passes the hover time without sleeping. The small move above must not have
  // restarted the count, or nothing would be due yet.
  TestSetClockOffset(kHoverTimeMs + 5);
  auto msgs = Drain();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].message, WM_MOUSEHOVER);
  // A second full hover time goes by with no message, because the first hover used up the request.
  TestSetClockOffset(2 * kHoverTimeMs + 10);
  EXPECT_TRUE(Drain().empty());
  InputMouseLeave(mMain);
  // The second leave finds nothing armed and adds no message.
  InputMouseLeave(mMain);
  msgs = Drain();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].message, WM_MOUSELEAVE);
}

TEST_F(WindowModel, QuitTimersAndPaintComeAfterPostedMessages) {
  SetTimer(mMain, 7, 250);
  PostQuitMessage(3);
  PostMessage(mMain, WM_USER + 1, 1, 2);
  InputExpose(mMain);
  // 300 ms lies past one period of the 250 ms timer but short of two, so one WM_TIMER is expected.
  // The calls were made as timer, quit, post, expose; delivery goes post, quit, paint, timer.
  TestSetClockOffset(300);
  const auto msgs = Drain();
  ASSERT_EQ(msgs.size(), 4u);
  EXPECT_EQ(msgs[0].message, WM_USER + 1);
  EXPECT_EQ(msgs[1].message, WM_QUIT);
  EXPECT_EQ(msgs[1].wParam, 3u);
  // Taking the paint message is enough to use it up here; if it came back on each peek, Drain
  // would not end.
  EXPECT_EQ(msgs[2].message, WM_PAINT);
  EXPECT_EQ(msgs[3].message, WM_TIMER);
  EXPECT_EQ(msgs[3].wParam, 7u);
}

// A long wait ends when another thread posts, or when a timer falls due; the
// bounds are far below the wait asked for, so only a wait that missed the
// post or the timer fails.
TEST_F(WindowModel, WaitsEndForPostsFromOtherThreadsAndDueTimers) {
  using Clock = std::chrono::steady_clock;
  // Runs the callable and returns its elapsed time in milliseconds, on a steady clock that changes
  // to the system time do not disturb.
  auto waitedMs = [](auto&& during) {
    const auto start = Clock::now();
    during();
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  };
  // The pause gives the main thread time to enter its wait, so that the post has to wake it.
  std::thread poster([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    PostMessage(mMain, WM_USER + 5, 0, 0);
  });
  // EXPECT rather than ASSERT matters: returning from the test before join would destroy a running
  // thread object and end the whole program.
  EXPECT_LT(waitedMs([] { WaitMessage(20000); }), 10000);
  // Joined before the queue is counted, so the post is certain to be in it and the thread no
  // longer uses the fixture.
  poster.join();
  ASSERT_EQ(Drain().size(), 1u);

  SetTimer(mMain, 1, 40);
  EXPECT_LT(waitedMs([] { WaitMessage(20000); }), 10000);
}

TEST_F(WindowModel, ForeignWindowsAndSends) {
  // A made-up handle, which is no window until it is added as a foreign one.
  const HWND host = 0x1a2b;
  EXPECT_FALSE(IsWindow(host));
  EXPECT_EQ(CreateWindow("Test", "c", WS_CHILD, 0, 0, 10, 10, host), 0u);  // parent must exist
  TestAddForeignWindow(host, 800, 600, [](uint32_t, WPARAM wp, LPARAM) { return LRESULT(wp * 2); });
  const HWND child = CreateWindow("Test", "c", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, host);
  ASSERT_TRUE(IsOwnWindow(child));
  EXPECT_EQ(GetParent(child), host);
  EXPECT_EQ(GetFirstChild(host), child);
  int w = 0, h = 0;
  EXPECT_TRUE(GetClientSize(host, &w, &h));
  EXPECT_EQ(w, 800);

  // The four bytes of wParam all differ, so a cut or swapped value would show when the message is
  // taken below.
  EXPECT_TRUE(PostMessage(host, WM_USER, 0x64636261, 0x68676665));
  bool ok = false;
  // The callback doubles wParam, so 21 gives 42. The flag reports whether an answer came, which
  // the result alone cannot say.
  EXPECT_EQ(SendMessage(host, WM_USER, 21, 0, 100, &ok), 42);
  EXPECT_TRUE(ok);
  Msg m;
  ASSERT_TRUE(TestTakeForeignMessage(host, &m));
  EXPECT_EQ(m.wParam, 0x64636261u);
  EXPECT_EQ(SendMessage(child, WM_USER, 4, 0), 5);  // own window: the procedure answers

  TestRemoveForeignWindow(host);
  EXPECT_FALSE(IsWindow(host));
  EXPECT_FALSE(PostMessage(host, WM_USER, 0, 0));
  // 0 could also be a genuine answer; only the cleared flag shows that the window is gone.
  EXPECT_EQ(SendMessage(host, WM_USER, 1, 0, 10, &ok), 0);
  EXPECT_FALSE(ok);
}

TEST_F(WindowModel, DestroyDropsQueuedMessagesAndState) {
  PostMessage(mMain, WM_USER, 0, 0);
  SetFocus(mMain);
  SetCapture(mMain);
  SetWindowWord(mMain, 0, 1234);
  EXPECT_EQ(GetWindowWord(mMain, 0), 1234);
  // A word that was never set reads as 0.
  EXPECT_EQ(GetWindowWord(mMain, 9), 0);
  EXPECT_TRUE(DestroyWindow(mMain));
  EXPECT_TRUE(Drain().empty());
  EXPECT_EQ(GetFocus(), 0u);
  EXPECT_EQ(GetCapture(), 0u);
  // Destruction is sent to the procedure directly, and nothing may follow it, not even for the
  // focus or capture the window held.
  EXPECT_EQ(gSent.back().message, WM_DESTROY);
  EXPECT_FALSE(IsWindow(mMain));
}

TEST_F(WindowModel, ClipboardFallsBackToProcessCopy) {
  std::string text;
  // A read before any text was set fails instead of giving an empty text.
  EXPECT_FALSE(GetClipboardText(&text));
  EXPECT_TRUE(SetClipboardText("score 123"));
  ASSERT_TRUE(GetClipboardText(&text));
  EXPECT_EQ(text, "score 123");
}

}  // namespace

// WindowModel sits in the unnamed namespace closed above but stays visible to the rest of this
// file.
TEST_F(WindowModel, StylesAndPlacesAreKept) {
  // A top-level window is shown at creation; the visible bit follows ShowWindow,
  // and restyling never hides it.
  EXPECT_EQ(GetWindowLong(mMain, GWL_STYLE), WS_VISIBLE);
  // The call returns the style from before. The new value lacks WS_VISIBLE, yet the bit survives.
  EXPECT_EQ(SetWindowLong(mMain, GWL_STYLE, WS_POPUP), WS_VISIBLE);
  EXPECT_EQ(GetWindowLong(mMain, GWL_STYLE), WS_POPUP | WS_VISIBLE);
  ShowWindow(mMain, false);
  EXPECT_EQ(GetWindowLong(mMain, GWL_STYLE), WS_POPUP);
  // Restyling can set the visible bit on a hidden window, although it cannot clear it.
  SetWindowLong(mMain, GWL_STYLE, WS_CAPTION | WS_VISIBLE);
  EXPECT_EQ(GetWindowLong(mMain, GWL_STYLE), WS_CAPTION | WS_VISIBLE);
  EXPECT_EQ(SetWindowLong(mMain, 0, 5), 0u);  // not a style index
  EXPECT_EQ(GetWindowLong(0x1234, GWL_STYLE), 0u);

  // The z-order places set and clear the topmost bit; each flag holds back its part.
  SetWindowLong(mMain, GWL_EXSTYLE, WS_EX_APPWINDOW);
  SetWindowPos(mMain, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindowLong(mMain, GWL_EXSTYLE), WS_EX_APPWINDOW | WS_EX_TOPMOST);
  // SWP_NOZORDER makes the call ignore its place argument, so the topmost bit has to stay.
  SetWindowPos(mMain, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_EQ(GetWindowLong(mMain, GWL_EXSTYLE), WS_EX_APPWINDOW | WS_EX_TOPMOST);
  SetWindowPos(mMain, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetWindowLong(mMain, GWL_EXSTYLE), WS_EX_APPWINDOW);

  Rect r;
  ASSERT_TRUE(GetWindowRect(mMain, &r));
  EXPECT_EQ(r, (Rect{0, 0, 480, 360}));
  SetWindowPos(mMain, 0, 30, 40, 640, 480, SWP_NOSIZE | SWP_NOZORDER);
  ASSERT_TRUE(GetWindowRect(mMain, &r));
  // The given size is ignored and 480 by 360 is kept: 30 + 480 = 510 and 40 + 360 = 400.
  EXPECT_EQ(r, (Rect{30, 40, 510, 400}));
  SetWindowPos(mMain, 0, 1, 1, 640, 480, SWP_NOMOVE | SWP_NOZORDER);
  ASSERT_TRUE(GetWindowRect(mMain, &r));
  // Now the given place is ignored and the size counts: 30 + 640 = 670 and 40 + 480 = 520.
  EXPECT_EQ(r, (Rect{30, 40, 670, 520}));
  InputMoved(mMain, 5, 6);  // the desktop moved it
  ASSERT_TRUE(GetWindowRect(mMain, &r));
  // An outside move keeps the size: 5 + 640 = 645 and 6 + 480 = 486.
  EXPECT_EQ(r, (Rect{5, 6, 645, 486}));
}

TEST_F(WindowModel, SetParentMovesBetweenOwnForeignAndNoParent) {
  const HWND host = 0x1a2b;
  TestAddForeignWindow(host, 800, 600);
  const HWND other = CreateWindow("Test", "o", 0, 0, 0, 10, 10, 0);
  const HWND child = CreateWindow("Test", "c", WS_CHILD, 0, 0, 10, 10, mMain);
  EXPECT_EQ(GetFirstChild(mMain), child);

  EXPECT_EQ(SetParent(child, other), mMain);
  EXPECT_EQ(GetParent(child), other);
  EXPECT_EQ(GetFirstChild(mMain), 0u);
  EXPECT_EQ(GetFirstChild(other), child);
  // The result is the former parent, so 0 comes back both for a former top-level window and for a
  // refusal. GetParent is checked each time to tell them apart.
  EXPECT_EQ(SetParent(mMain, host), 0u);  // was top-level
  EXPECT_EQ(GetParent(mMain), host);
  EXPECT_EQ(SetParent(mMain, 0), host);
  EXPECT_EQ(GetParent(mMain), 0u);

  // Refused: a parent that is no window, or one below the window itself.
  EXPECT_EQ(SetParent(child, 0x999), 0u);
  EXPECT_EQ(GetParent(child), other);
  // child is already below other, so accepting this would close a loop in the tree.
  EXPECT_EQ(SetParent(other, child), 0u);
  EXPECT_EQ(GetParent(other), 0u);
  // A moved child still goes with the tree it is in.
  EXPECT_TRUE(DestroyWindow(other));
  // It was created under mMain, but goes down with other, its parent at the time.
  EXPECT_FALSE(IsWindow(child));
}

TEST_F(WindowModel, MonitorNearestToARectangle) {
  // Each entry is a monitor's full area and then its work area: the first loses 28 rows at the
  // bottom, the second 30 at the top.
  TestSetMonitors({{Rect{0, 0, 1024, 768}, Rect{0, 0, 1024, 740}},
                   {Rect{1024, 0, 2944, 1080}, Rect{1024, 30, 2944, 1080}}});
  struct Case {
    Rect near;
    Rect area;
  } const cases[] = {
      {{10, 10, 100, 100}, {0, 0, 1024, 768}},        // inside the first
      {{900, 10, 1300, 100}, {1024, 0, 2944, 1080}},  // more of it on the second
      {{3000, 10, 3100, 100}, {1024, 0, 2944, 1080}}, // beyond both: the closer
      {{-500, 900, -400, 1000}, {0, 0, 1024, 768}},
  };
  // The second case has 124 columns on the first monitor (900 to 1024) and 276 on the second. The
  // third lies 56 columns beyond the second monitor and 1976 beyond the first. The last is 400
  // left of and 132 below the first, but 1424 left of the second.
  for (const Case& c : cases) {
    Rect area, work;
    ASSERT_TRUE(GetMonitorArea(c.near, &area, &work));
    EXPECT_EQ(area, c.area) << c.near.left << "," << c.near.top;
  }
  Rect work;
  ASSERT_TRUE(GetDesktopWorkArea(&work));
  // The desktop's work area is that of the first monitor in the list.
  EXPECT_EQ(work, (Rect{0, 0, 1024, 740}));
  TestSetMonitors({});
  ASSERT_TRUE(GetDesktopWorkArea(&work));
  // With an empty list a 1920 by 1080 area is assumed, with no rows taken off.
  EXPECT_EQ(work, (Rect{0, 0, 1920, 1080}));
}
