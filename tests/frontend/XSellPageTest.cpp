// The game's cross-sell page (xsell/xsell.lua over xsell/xsell.xml): it builds
// without a script error and fills its slots from the file.
#include "FrontEndFixture.h"
#include "ui/widgets/TText.h"

namespace {

class XSellPageTest : public FrontEndFixture {
 protected:
  bool LoadsResources() const override { return false; }
};

TEST_F(XSellPageTest, BuildsFromTheGamesFile) {
  // Maps the page's XML name to the copy in the build tree, which has to happen before the script
  // below reads it.
  SetNameEntry("xsell/xsell.xml", TResolvedName::Disk(VANTOREL_BINARY_DIR "/bin/assets/xsell/xsell.xml"));
  // PushModal comes first because the page is afterwards fetched as the top modal window.
  ASSERT_TRUE(RunScriptText(script->GetState(),
                            "PushModal('xsell/xsell.lua') ReadFile('xsell/xsell.lua') DoFitToChildren()",
                            "test"))
      << Log();
  TWindow* page = manager->GetTopModal();
  ASSERT_NE(page->FindChild("xsellwindow", -1), nullptr);
  for (const char* name : {"descrip1", "descrip2", "descrip3", "centertext1", "close", "gamesite"}) {
    TWindow* w = page->FindChild(name, -1);
    // Stops the test on a missing slot, since the next line dereferences it.
    ASSERT_NE(w, nullptr) << name;
    EXPECT_TRUE(w->HasFlag(TWindow::kVisible)) << name;
  }
  // The cast gives null both for a missing window and for one that isn't a TText.
  auto* first = dynamic_cast<TText*>(page->FindChild("descrip1", -1));
  ASSERT_NE(first, nullptr);
  EXPECT_NE(std::string(first->GetText().CStr()).find("xsellbutton1"), std::string::npos);
  // Leaving out the first letter matches both "Error" and "error".
  EXPECT_EQ(Log().find("rror"), std::string::npos) << Log();
}

}  // namespace
