// The application window: built by the game's scripts, its 100 Hz step with
// catch-up, the screen table, the host page's requests, the input it passes
// to the screen and the pointer it keeps.
#include "FrontEndFixture.h"
#include "engine/host/HostChannel.h"
#include "engine/platform/TEvent.h"
#include "game/frontend/app/TAppWindow.h"
#include "game/frontend/widgets/CustomTextEdit.h"
#include "ui/window/TMessage.h"

namespace {

class AppWindowTest : public FrontEndFixture {
 protected:
  void SetUp() override {
    FrontEndFixture::SetUp();
    HostReset();
    gCorvexEdition = false;
    manager->RegisterWindowType("AppWindow", GetAppWindowFactory());
    manager->RegisterWindowType("CustomTextEdit", GetCustomTextEditFactory());
  }
  void TearDown() override {
    gCorvexEdition = false;
    HostReset();
    FrontEndFixture::TearDown();
  }

  // The game's own start: the main-loop script builds the window.
  TAppWindow* StartGameScripts() {
    EXPECT_TRUE(script->RunScript("scripts/mainloop.lua")) << Log();
    TWindow* top = manager->GetTopModal();
    TWindow* found = top ? top->FindChild("", -1) : nullptr;
    (void)found;
    for (TWindow* w : top->GetChildren())
      if (w->IsKindOf(TAppWindow::ClassId())) return static_cast<TAppWindow*>(w);
    return nullptr;
  }
  // `ms` of engine time in idle passes of 1 ms, as the main loop makes them.
  void Run(uint32_t ms) {
    TEvent idle;
    idle.type = TEvent::kIdle;
    for (uint32_t i = 0; i < ms; ++i) {
      Advance(1);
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

}  // namespace
