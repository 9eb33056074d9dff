// The how-to-play pages (origins, page arguments, the loops' timing, the kept
// play field) and the more-info dialog and screen (the slide show's order,
// the buttons, the bullets at the first line of each item).
#include <algorithm>

#include "FrontEndFixture.h"
#include "engine/texture/TTexture.h"
#include "game/frontend/dialogs/MoreInfoDialog.h"
#include "game/frontend/screens/HowToPlayScreen.h"
#include "game/frontend/screens/MoreInfoScreen.h"
#include "game/frontend/screens/PlayFieldSlot.h"
#include "game/frontend/widgets/ImageButton.h"
#include "game/frontend/widgets/LinkButton.h"
#include "game/playdraw/GameDrawing.h"
#include "ui/text/TTextLayout.h"

namespace {

class RulesTest : public FrontEndFixture {
 protected:
  void TearDown() override {
    DropPlayField();
    FrontEndFixture::TearDown();
  }
  static std::string Next(const CScreen& screen) { return screen.GetNextScreenName().CStr(); }
  static std::string Label(const ImageButton& button) { return button.label.CStr(); }
  static std::string Text(const char* label) { return GetText(label).CStr(); }
};

TEST_F(RulesTest, TheArgumentCarriesOriginAndPageAndMoreKeepsTheOrigin) {
  struct Case {
    int argument, origin;
    bool second;
    int more;  // what "more" asks for
  };
  for (const Case& c :
       {Case{0, 0, false, 1000}, Case{1, 1, false, 1001}, Case{1002, 2, true, 2}, Case{1000, 0, true, 0}}) {
    HowToPlayScreen screen(c.argument);
    EXPECT_EQ(screen.GetOrigin(), c.origin) << c.argument;
    EXPECT_EQ(screen.IsSecondPage(), c.second) << c.argument;
    EXPECT_EQ(Label(screen.MoreButton()), Text(c.second ? "back" : "more"));
    screen.MouseMove(screen.MoreButton().x + 2, screen.MoreButton().y + 2);
    screen.MouseDown(screen.MoreButton().x + 2, screen.MoreButton().y + 2);
    EXPECT_EQ(Next(screen), "HowToPlayScreen");
    EXPECT_EQ(screen.GetNextScreenArgument(), c.more) << c.argument;
  }
}

TEST_F(RulesTest, KeysAndTheCloseButtonFollowTheOrigin) {
  {  // from the menu: Enter turns the page, Escape closes
    HowToPlayScreen screen(0);
    screen.KeyChar(13);
    EXPECT_EQ(Next(screen), "HowToPlayScreen");
    HowToPlayScreen other(0);
    other.KeyChar(27);
    EXPECT_EQ(Next(other), "MenuScreen");
  }
  {  // before the first level: "continue" starts the adventure's level; Escape does nothing
    profiles->CreateNewUser("Ann");
    profiles->SetAdvLevelNum(0);
    HowToPlayScreen screen(1);
    EXPECT_EQ(Label(screen.CloseButton()), Text("continue"));
    screen.KeyChar(27);
    EXPECT_TRUE(screen.IsActive());
    screen.KeyChar(13);
    EXPECT_EQ(Next(screen), "GameScreen");
    EXPECT_EQ(screen.GetNextScreenArgument(), 0);
  }
  {  // from the game: close goes back to the game
    HowToPlayScreen screen(2);
    screen.KeyChar(27);
    EXPECT_EQ(Next(screen), "GameScreen");
  }
}

TEST_F(RulesTest, SelectAndPowerLoopsStayInStepWhileTheShotLoopDrifts) {
  HowToPlayScreen screen(0);
  int selectWraps = 0, shotWraps = 0, glowWraps = 0;
  float select = 0, shot = 0, glow = 0;
  for (int tick = 1; tick <= 1000; ++tick) {
    screen.Update();
    selectWraps += screen.GetSelectPhase() < select;
    shotWraps += screen.GetShotPhase() < shot;
    glowWraps += screen.GetGlowPhase() < glow;
    select = screen.GetSelectPhase(), shot = screen.GetShotPhase(), glow = screen.GetGlowPhase();
    ASSERT_EQ(screen.GetSelectPhase(), screen.GetPowerPhase()) << tick;
  }
  EXPECT_EQ(selectWraps, 4);  // about 201 ticks a loop
  EXPECT_EQ(shotWraps, 5);    // about 167
  EXPECT_EQ(glowWraps, 2);    // about 334
}

TEST_F(RulesTest, AKeptFieldLivesOnOnlyOnTheWayBackToTheGame) {
  struct Case {
    int origin;
    const char* leave;  // "close", "more" or a screen asked for from outside
    bool kept;
  };
  for (const Case& c : {Case{2, "close", true}, Case{2, "more", true}, Case{2, "MenuScreen", false},
                        Case{0, "close", false}}) {
    BuildPlayField(3);
    {
      HowToPlayScreen screen(c.origin);
      const std::string leave = c.leave;
      if (leave == "close") {
        screen.KeyChar(27);
      } else if (leave == "more") {
        screen.KeyChar(13);
      } else {
        screen.RequestScreen(c.leave, 0);
      }
    }
    EXPECT_EQ(GetPlayField() != nullptr, c.kept) << c.origin << " " << c.leave;
    DropPlayField();
  }
}

// The bonus plates are 1.28 times their 64-pixel picture: the background
// shows 55 pixels beside a plate's middle and between two plates of a column,
// where the explanations' text begins.
TEST_F(RulesTest, TheBonusPlatesKeepToTheirOwnPlaces) {
  HowToPlayScreen screen(1000);
  screen.SetFade(0);  // the iris open
  const gfx::ArgbImage page = DrawScreen(screen);
  const gfx::ArgbImage background =
      Frame([] { DrawSpriteRotated(TTexture::Get("howtoplayscreen/back", 0), 400, 300, 1, 1, 0); });
  EXPECT_NE(Rgb(page, 180, 250), Rgb(background, 180, 250));  // a plate is there
  for (const auto& [x, y] : {std::pair{125, 250}, {125, 460}, {180, 305}, {460, 305}})
    EXPECT_EQ(Rgb(page, x, y), Rgb(background, x, y)) << x << "," << y;
  if (HasFailure()) SaveFrame(page, "rules-page2");
}

using MoreInfoTest = RulesTest;

TEST_F(MoreInfoTest, ShotsCrossFadeInOrderFromTheFirstToTheSecondAndWrap) {
  MoreInfoScreen screen(0);
  Tick(screen, 1);
  EXPECT_EQ(screen.GetCurrentShotNumber(), 2);
  ASSERT_NE(screen.GetPreviousShot(), nullptr);
  EXPECT_EQ(screen.GetShowState(), MoreInfoScreen::kCrossFading);
  std::vector<int> shown;
  for (int i = 0; i < 5; ++i) {
    // Each step: the cross-fade rises by a hundredth a tick, then the shot holds.
    int fading = 0, holding = 0;
    const float start = screen.GetShotFade();
    while (screen.GetShowState() == MoreInfoScreen::kCrossFading && fading < 1000) {
      Tick(screen, 1), ++fading;
      EXPECT_NEAR(screen.GetShotFade(), std::min(1.0f, start + 0.01f * float(fading)), 1e-3f)
          << "shot " << i << " tick " << fading;
    }
    while (screen.GetShowState() == MoreInfoScreen::kHolding && holding < 1000) Tick(screen, 1), ++holding;
    EXPECT_NEAR(fading, 100, 1) << "shot " << i;
    EXPECT_EQ(holding, 300) << "shot " << i;
    ASSERT_EQ(screen.GetShowState(), MoreInfoScreen::kNextShot);
    Tick(screen, 1);
    shown.push_back(screen.GetCurrentShotNumber());
  }
  EXPECT_EQ(shown, (std::vector<int>{3, 4, 1, 2, 3}));
}

TEST_F(MoreInfoTest, DownloadKeepsThePlayerOnThePageAndCloseLeaves) {
  MoreInfoScreen screen(1);
  screen.MouseMove(screen.DownloadButton().x + 2, screen.DownloadButton().y + 2);
  screen.MouseDown(screen.DownloadButton().x + 2, screen.DownloadButton().y + 2);
  EXPECT_TRUE(screen.IsActive());
  screen.KeyChar(27);
  EXPECT_EQ(Next(screen), "MenuScreen");
}

TEST_F(MoreInfoTest, TheDialogClosesOnOkAndLeadsToThePolicyAndBack) {
  MoreInfoDialog dialog;
  for (int i = 0; i < 60; ++i) dialog.Update();
  dialog.KeyChar(13);
  EXPECT_FALSE(dialog.IsOpen());
  EXPECT_TRUE(dialog.GetNextDialogName().IsEmpty());

  MoreInfoDialog other;
  for (int i = 0; i < 60; ++i) other.Update();
  const LinkButton& link = other.PolicyLink();
  other.MouseMove(other.GetWidth() / 2, 0);  // settle the local origin first
  other.OnMouseMove(link.x + 2, link.y + 2);
  other.OnMouseDown(link.x + 2, link.y + 2);
  EXPECT_EQ(std::string(other.GetNextDialogName().CStr()), "PolicyDialog");
  EXPECT_EQ(other.GetNextDialogArgument(), 1);
}

TEST_F(MoreInfoTest, BulletsStandAtTheFirstLineOfEachItem) {
  TTextLayout* layout = gRes.fonts[kFontLeft].get();
  ASSERT_NE(layout, nullptr);
  layout->SetSize(350, 300);
  layout->SetText("First\nA second item long enough to wrap onto a further line of the box\nThird");
  const int wrapped = layout->GetLineCount() - 2;  // lines of the second item
  ASSERT_GE(wrapped, 2);
  const float h = float(layout->Lines()[0]->height) * 1.1f;
  const std::vector<int> offsets = UpsellBulletOffsets(*layout, 1.1f);
  ASSERT_EQ(offsets.size(), 3u);
  EXPECT_NEAR(offsets[0], h / 2, 1);
  EXPECT_NEAR(offsets[1], h + h / 2, 1);
  EXPECT_NEAR(offsets[2], (1 + wrapped) * h + h / 2, 2);
}

}  // namespace

namespace {

// The shipped list wraps three of its items in the game font (the fourth,
// the sixth and the eighth): the bullets stand at the rows the text layout
// gives their first lines, 26.4 pixels apart.
TEST_F(MoreInfoTest, TheShippedListGetsEightBulletsAtItsItemsFirstLines) {
  TTextLayout* layout = gRes.fonts[kFontLeft].get();
  ASSERT_NE(layout, nullptr);
  layout->SetSize(350, 300);
  layout->SetText(GetText("upsell text"));
  std::vector<int> rows;
  for (int offset : UpsellBulletOffsets(*layout, 1.1f)) rows.push_back(205 + offset);
  const std::vector<int> expected = {218, 244, 271, 297, 350, 376, 429, 455};
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_NEAR(rows[i], expected[i], 1) << i;
}

}  // namespace
