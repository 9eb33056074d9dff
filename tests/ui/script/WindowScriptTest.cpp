// The layout-script runtime: window types, the creation stack and the bound
// window functions.
#include <string>

#include "WindowScriptFixture.h"

namespace {

using WindowScriptTest = WindowScriptFixture;

// Runs layout snippets against an 800 by 600 root screen and checks the windows that result.
// PushModal opens a modal window, which becomes the bottom of the creation stack; MakeDialog and
// the window constructors then build into whatever is on top of that stack. Each test therefore
// pushes a modal before it builds, and several check that the depth is back at 1 afterwards.
TEST_F(WindowScriptTest, NestedTablesBuildNestedWindows) {
  Do("id = PushModal('dialog')"
     "MakeDialog{ name = 'top', Window{ name = 'outer', x = 10, y = 20, w = 400, h = 300,"
     "  function() d = DistributeX(3); dh = gDialogHeight end,"
     "  Window{ name = 'inner', x = kCenter, y = 5, w = 100, h = 50 } } }");
  TWindow* modal = mManager->GetTopModal();
  EXPECT_EQ(modal->GetName(), TString("top"));
  EXPECT_EQ(String("id"), std::string(modal->FormatId().CStr()));
  TWindow* outer = Find("outer");
  TWindow* inner = Find("inner");
  ASSERT_TRUE(outer && inner);
  EXPECT_EQ(inner->GetParent(), outer);
  EXPECT_EQ(outer->GetRect(), TRect(10, 20, 410, 320));
  // Centred in the parent's width: (400 - 100) / 2 = 150, and the right edge is 150 + 100 = 250.
  EXPECT_EQ(inner->GetRect(), TRect(150, 5, 250, 55));
  // Three positions split the width of 400 into four equal steps of 100; the closure sees the size
  // of outer, the window it is listed in.
  EXPECT_EQ(String("d[1] .. ',' .. d[2] .. ',' .. d[3] .. ',' .. tostring(d[4])"), "100,200,300,nil");
  EXPECT_EQ(String("dh"), "300");
  EXPECT_EQ(mScript->GetCreationDepth(), 1u);
  // A constructor call alone creates nothing.
  Do("pending = Window{ name = 'later' }");
  EXPECT_EQ(Find("later"), nullptr);
  Do("pending()");
  EXPECT_NE(Find("later"), nullptr);
}

TEST_F(WindowScriptTest, UnknownTypesKeepTheCreationStackBalanced) {
  Do("PushModal('d')");
  // The second round shows that the first left the stack usable, and lets the log check below
  // prove that an unknown type is reported only once.
  for (int round = 0; round < 2; ++round) {
    Do("DoWindow({ typename = 'Nope', Window{ name = 'orphan' } })  Button{ name = 'b' }()"
       "Window{ name = 'after" +
       std::to_string(round) + "' }()");
    EXPECT_EQ(mScript->GetCreationDepth(), 1u);
    EXPECT_EQ(Find("orphan"), nullptr);
    EXPECT_EQ(Find("b"), nullptr);
    EXPECT_NE(Find(("after" + std::to_string(round)).c_str()), nullptr);  // the parent was not popped
  }
  const std::string log = Log();
  EXPECT_NE(log.find("no window type 'Nope'"), std::string::npos) << log;
  EXPECT_EQ(log.find("no window type 'Nope'"), log.rfind("no window type 'Nope'"));
  Do("PopWindow() PopWindow()");
  EXPECT_EQ(mScript->GetCreationDepth(), 1u);  // the modal window at the bottom stays
}

TEST_F(WindowScriptTest, TypeNamesMustBeIdentifiers) {
  // Refused are an empty name, a leading digit, a space, a quote that would end a Lua string, and
  // a letter outside ASCII.
  for (const char* bad : {"", "1x", "a b", "x'); os=1 --", "Ä"})
    EXPECT_FALSE(mScript->RegisterWindowType(bad, &TWindow::Create)) << bad;
  EXPECT_NE(Log().find("RegisterWindowType: refused the type name 'a b'"), std::string::npos);
  EXPECT_TRUE(mScript->RegisterWindowType("My_Type2", &TWindow::Create));
  Do("PushModal('d')  MakeDialog{ My_Type2{ name = 'mine' } }");
  EXPECT_NE(Find("mine"), nullptr);
}

TEST_F(WindowScriptTest, LabelsPositionsAndDepth) {
  EXPECT_EQ(String("GetWindowDepth()"), "1");
  Do("PushModal('d')  MakeDialog{ Window{ name = 'w', w = 100, h = 40 } }");
  EXPECT_EQ(String("GetWindowDepth()"), "2");
  EXPECT_EQ(String("GetLabel('nothing')"), "nothing_is_not_found");
  EXPECT_EQ(String("GetLabel('w')"), "w_is_not_a_TText_window_or_TButton");
  Do("SetPosition('w', kCenter, 10)");
  EXPECT_EQ(Find("w")->GetRect(), TRect(350, 10, 450, 50));
  // A negative x counts from the parent's right edge to the window's left edge: 800 - 10 = 790, so
  // the window reaches past the screen. Vertically, (600 - 40) / 2 = 280.
  Do("SetPosition('w', -10, kCenter)");
  EXPECT_EQ(Find("w")->GetRect(), TRect(790, 280, 890, 320));
}

TEST_F(WindowScriptTest, EnableSearchesOutwardAndDestroyLeavesBuiltWindowsAlone) {
  Do("PushModal('a')  MakeDialog{ Window{ name = 'under' } }  PushModal('b')"
     "MakeDialog{ Window{ name = 'gone' } }");
  // The top modal is b, so its parent is a, where under was built.
  TWindow* under = mManager->GetTopModal()->GetParent()->FindChild("under", -1);
  ASSERT_NE(under, nullptr);
  EXPECT_EQ(String("EnableWindow('under', false)"), "true");
  EXPECT_FALSE(under->HasFlag(TWindow::kVisible));
  EXPECT_EQ(String("EnableWindow('missing', true)"), "false");

  Do("DestroyWindow('gone')");
  EXPECT_EQ(Find("gone"), nullptr);
  Do("DestroyWindow('b')");  // the modal window itself: refused
  // The root screen, a and b make three, so b is still open.
  EXPECT_EQ(String("GetWindowDepth()"), "3");
}

TEST_F(WindowScriptTest, ClearModalChildrenResetsTheModal) {
  Do("PushModal('d')  MakeDialog{ Window{ name = 'w', x = 5, w = 10, h = 10 } }  ClearModalChildren()");
  EXPECT_EQ(Find("w"), nullptr);
  EXPECT_EQ(mManager->GetTopModal()->GetRect(), TRect(0, 0, 0, 0));
  EXPECT_EQ(mScript->GetCreationDepth(), 1u);
}

TEST_F(WindowScriptTest, DoModalReturnsTheValueGivenAtClose) {
  WriteScript("dlg.lua", "MakeDialog{ name = 'dlg', Window{ name = 'w', w = 10, h = 10 } }");
  Start("result = DoModal('dlg.lua')  WaitForMessage()");
  EXPECT_EQ(String("GetWindowDepth()"), "2");
  EXPECT_NE(Find("w"), nullptr);
  Do("function Close() CloseWindow(7) end");
  lua_pushliteral(L(), "Close");
  lua_gettable(L(), LUA_GLOBALSINDEX);
  // Close runs inside the coroutine that is suspended in DoModal. The value 7 has to wait there
  // until the close message arrives.
  ASSERT_EQ(mScript->RunFunction(0, 1), 0);  // carried into the waiting coroutine
  lua_pop(L(), 1);
  mManager->DeliverMessages();   // the close pops the dialog
  mManager->ProcessDeletions();  // its destruction reports the close
  // Only this second delivery brings the close report to DoModal, which then returns 7. The report
  // does not exist before ProcessDeletions has destroyed the dialog, so the order of the three
  // calls matters.
  mManager->DeliverMessages();
  EXPECT_EQ(String("result"), "7");
  // Cleared once it is returned, so the 7 cannot turn up as the result of a later dialog.
  EXPECT_EQ(String("gReturnValue"), "nil");
  EXPECT_EQ(String("GetWindowDepth()"), "1");
}

TEST_F(WindowScriptTest, LibraryGuards) {
  WriteScript("ok.lua", "loaded = true");
  Rescan();
  // ReadFile reaches only files of the asset folder.
  EXPECT_EQ(String("pcall(ReadFile, 'ok.lua')"), "true");
  for (const char* name : {"::/etc/hostname", "user:prefs.dat", "../ok.lua", "scripts/../../ok.lua"})
    EXPECT_EQ(String(std::string("pcall(ReadFile, '") + name + "')"), "false") << name;
  // A style appended twice in a row is its own parent: lookups still end.
  Do("s = { size = 4 }  AppendStyle(s)()  AppendStyle(s)()");
  // The second append takes the current default style as parent, and that is already s. The lookup
  // of missing must still come to an end.
  EXPECT_EQ(String("s.parent == s"), "true");
  EXPECT_EQ(String("GetTag({}, 'size')"), "4");
  EXPECT_EQ(String("GetTag({}, 'missing')"), "nil");
  EXPECT_EQ(String("GetTag({ size = 9 }, 'size')"), "9");
  // An empty dialog file name aborts quietly.
  EXPECT_EQ(String("DisplayDialog({}) == nil"), "true");
}

}  // namespace
