// Text on the game's own screens (the menu's buttons, the game screen's
// panel and hint bubble, the arcade's headings) goes straight from the
// glyphs' coverage runs into the frame: no glyph falls back to line
// primitives.
#include <functional>
#include <memory>
#include <string>

#include "FrontEndFixture.h"
#include "game/frontend/screens/ArcadeScreen.h"
#include "game/frontend/screens/GameScreen.h"
#include "game/frontend/screens/MenuScreen.h"
#include "game/frontend/screens/PlayFieldSlot.h"
#include "game/play/GameState.h"
#include "game/play/PlayField.h"

namespace {

class ScreenTextTest : public FrontEndFixture {
 protected:
  void SetUp() override {
    FrontEndFixture::SetUp();
    gCheatsEnabled = gCorvexEdition = false;
    profiles->CreateNewUser("Ann");
  }
  void TearDown() override {
    DropPlayField();
    SetFieldGeometry(0);
    gPlayState = GamePlayState{};
    FrontEndFixture::TearDown();
  }
};

}  // namespace

TEST_F(ScreenTextTest, TheScreensTakeEveryGlyphStraightFromItsRuns) {
  const struct {
    const char* name;
    std::function<std::unique_ptr<CScreen>()> make;
    int ticks;
  } cases[] = {
      {"menu", [] { return std::make_unique<MenuScreen>(); }, 60},
      // Opened, with the start hint of a fresh player up.
      {"game", [] { return std::make_unique<GameScreen>(0); }, 110},
      {"arcade", [] { return std::make_unique<ArcadeScreen>(0); }, 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CScreen> screen = c.make();
    Tick(*screen, c.ticks);
    if (std::string(c.name) == "game") {
      ASSERT_FALSE(GetPlayField()->mHint.IsHidden());
    }
    const TZnMiniVecDraw::Stats before = text->GetStats();
    DrawScreen(*screen);
    const TZnMiniVecDraw::Stats after = text->GetStats();
    EXPECT_GT(after.blended, before.blended + 10);
    EXPECT_EQ(after.lined, before.lined);
    screen.reset();
    DropPlayField();
  }
}
