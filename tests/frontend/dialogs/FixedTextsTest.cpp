// Every text the front end draws in a fixed box fits it: each screen and
// dialog is drawn with the real game font, and every text it lays out is
// checked as it is drawn (the box, scale and spacing are the ones the screen
// passes, so a change to any of them is checked too). A line may not be wider
// than its box or run off the screen, every line must be drawn (the layout
// silently leaves out a line below the box), and the last line must end inside
// the box's height.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "DialogFixture.h"
#include "engine/services/Settings.h"
#include "frontend/TextFit.h"
#include "game/frontend/screens/GameScreen.h"
#include "game/frontend/screens/HiscoreScreen.h"
#include "game/frontend/screens/HowToPlayScreen.h"
#include "game/frontend/screens/ScreenFactory.h"
#include "game/play/GameState.h"
#include "game/play/HintBubble.h"
#include "game/playdraw/LaidOutText.h"
#include "ui/text/TTextLayout.h"

namespace {

struct TextCase {
  const char* name;
  // Sets the screen (and its dialog) up; the fixture then draws it once.
  std::function<std::unique_ptr<CScreen>(DialogFixture&)> open;
  // Screen rows from which on the screen's art covers a scrolling text (the
  // credits go out under their lower decoration), so no ink shows there.
  int coveredFrom = 600;
};

class FixedTexts : public DialogFixture, public ::testing::WithParamInterface<TextCase> {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    SetConfig("version", "1.0");
  }
  void TearDown() override {
    WatchLaidOutTexts(nullptr);
    DialogFixture::TearDown();
  }

 public:
  // A screen from the table, its fade-in done.
  std::unique_ptr<CScreen> ScreenOf(const char* name, int argument) {
    std::unique_ptr<CScreen> s = MakeScreenByName(name, argument);
    if (s) Tick(*s, 120);
    return s;
  }
  // A dialog fully open over the plain screen.
  std::unique_ptr<CScreen> DialogOf(const char* name, int argument, int ticks = 0) {
    screen->RequestDialog(name, argument);
    Tick(*screen, kOpenTicks + ticks);
    return std::move(screen);
  }
};

TEST_P(FixedTexts, EveryTextFitsItsBox) {
  std::unique_ptr<CScreen> shown = GetParam().open(*this);
  ASSERT_TRUE(shown);
  gfx::ArgbImage image;
  auto drawn = textfit::WatchTexts([&] { image = DrawScreen(*shown); });
  for (textfit::DrawnText& t : drawn) t.ink.bottom = std::min(t.ink.bottom, float(GetParam().coveredFrom));
  EXPECT_GT(drawn.size(), 0u);
  const std::vector<std::string> faults = textfit::Faults(drawn);
  for (const std::string& fault : faults) ADD_FAILURE() << fault;
  if (!faults.empty()) SaveFrame(image, GetParam().name);
  // VANTOREL_SCREEN_FRAMES=DIR keeps every frame, for a contact sheet.
  if (const char* folder = std::getenv("VANTOREL_SCREEN_FRAMES"))
    gfx::WritePng(std::string(folder) + "/" + GetParam().name + ".png", image);
}

const TextCase kCases[] = {
    {"menu", [](DialogFixture& f) { return static_cast<FixedTexts&>(f).ScreenOf("MenuScreen", 0); }},
    {"howtoplay1",
     [](DialogFixture& f) { return static_cast<FixedTexts&>(f).ScreenOf("HowToPlayScreen", 0); }},
    {"howtoplay2",
     [](DialogFixture& f) {
       return static_cast<FixedTexts&>(f).ScreenOf("HowToPlayScreen", HowToPlayScreen::kSecondPage);
     }},
    {"moreinfo", [](DialogFixture& f) { return static_cast<FixedTexts&>(f).ScreenOf("MoreInfoScreen", 0); }},
    {"arcade_single",
     [](DialogFixture& f) { return static_cast<FixedTexts&>(f).ScreenOf("ArcadeScreen", 0); }},
    {"arcade_challenge",
     [](DialogFixture& f) { return static_cast<FixedTexts&>(f).ScreenOf("ArcadeScreen", 1); }},
    {"hiscore", [](DialogFixture& f) { return static_cast<FixedTexts&>(f).ScreenOf("HiscoreScreen", 0); }},
    {"game_paused",
     [](DialogFixture& f) {
       auto s = static_cast<FixedTexts&>(f).ScreenOf("GameScreen", 0);
       s->KeyChar('p');
       return s;
     }},
    {"story", [](DialogFixture& f) { return static_cast<FixedTexts&>(f).ScreenOf("StoryScreen", 0); }},
    {"options", [](DialogFixture& f) { return static_cast<FixedTexts&>(f).DialogOf("OptionsDialog", 0); }},
    {"start", [](DialogFixture& f) { return static_cast<FixedTexts&>(f).DialogOf("StartDialog", 0); }},
    {"gamemenu", [](DialogFixture& f) { return static_cast<FixedTexts&>(f).DialogOf("GameMenuDialog", 0); }},
    {"moreinfo_dialog",
     [](DialogFixture& f) { return static_cast<FixedTexts&>(f).DialogOf("MoreInfoDialog", 0); }},
    {"credits",
     [](DialogFixture& f) { return static_cast<FixedTexts&>(f).DialogOf("CreditsDialog", 0, 3000); },
     // The 310-pixel dialog centred at y 320; its lower fade is solid from 273 down.
     320 - 155 + 273},
    {"policy", [](DialogFixture& f) { return static_cast<FixedTexts&>(f).DialogOf("PolicyDialog", 0); }},
    {"newgame", [](DialogFixture& f) { return static_cast<FixedTexts&>(f).DialogOf("YesNoDialog", 1); }},
    {"submit", [](DialogFixture& f) { return static_cast<FixedTexts&>(f).DialogOf("SubmitDialog", 0); }},
    {"levelcomplete",
     [](DialogFixture& f) { return static_cast<FixedTexts&>(f).DialogOf("LevelCompleteDialog", 0, 600); }},
};

// A hint bubble asked for near any edge of the board keeps its text on the
// screen, moved in by as much as it would stand out; in the board's middle it
// stays where it was asked for.
using HintPlaces = DialogFixture;
TEST_F(HintPlaces, EveryHintStaysOnTheScreen) {
  SetFieldGeometry(0);
  const TVec2 places[] = {{0.5f, 0.5f},  {-0.1f, 0.5f}, {1.1f, 0.5f},
                          {0.5f, -0.1f}, {0.5f, 1.1f},  {1.1f, 1.1f}};
  for (int id = 0; id < kHintCount; ++id)
    for (const TVec2& place : places) {
      SCOPED_TRACE(std::string(HintLabel(id)) + " at " + std::to_string(place.x) + ", " +
                   std::to_string(place.y));
      HintBubble hint;
      hint.mText = GetText(HintLabel(id));
      hint.mWidth = id == 4 ? 1.2f : 0.9f;  // the widest and the narrowest bubbles
      hint.mHeight = 0.26f;
      hint.mPosition = hint.mPlace = hint.mStart = place;
      hint.mFade = 1;
      hint.mState = HintBubble::kShown;
      const auto drawn = textfit::WatchTexts([&] { Frame([&] { hint.Draw(); }); });
      ASSERT_EQ(drawn.size(), 1u);
      EXPECT_EQ(drawn[0].fault, "");
      const textfit::Ink& ink = drawn[0].ink;
      EXPECT_TRUE(ink.left >= 0 && ink.right <= 800 && ink.top >= 0 && ink.bottom <= 600)
          << ink.left << ".." << ink.right << " x " << ink.top << ".." << ink.bottom;
      if (place == TVec2(0.5f, 0.5f)) {
        const TVec2 at = BoardToScreen(place);
        EXPECT_NEAR((ink.left + ink.right) / 2, at.x, 2);
      }
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, FixedTexts, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TextCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
