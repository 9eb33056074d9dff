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
#include <map>
#include <set>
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
#include "game/play/PlayField.h"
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

// ---- Hints -------------------------------------------------------------------

// The board's rectangle on the screen: hints keep to it, off the frame, the
// title strip and the HUD.
constexpr int kBoardLeft = 126, kBoardTop = 40, kBoardRight = 126 + 547, kBoardBottom = 40 + 547;

// The words of one bubble (drawn once, or with a rim of copies round them)
// fit their box and lie on the board, `margin` pixels in from its edge.
void ExpectWordsOnTheBoard(const std::vector<textfit::DrawnText>& drawn, int margin) {
  ASSERT_GE(drawn.size(), 1u);
  for (const textfit::DrawnText& t : drawn) {
    EXPECT_EQ(t.text, drawn[0].text);
    EXPECT_EQ(t.fault, "");
    const textfit::Ink& ink = t.ink;
    EXPECT_TRUE(ink.left >= kBoardLeft + margin && ink.right <= kBoardRight - margin &&
                ink.top >= kBoardTop + margin && ink.bottom <= kBoardBottom - margin)
        << ink.left << ".." << ink.right << " x " << ink.top << ".." << ink.bottom;
  }
}

int Luma(uint32_t argb) {
  return static_cast<int>(0.299 * (argb >> 16 & 0xFF) + 0.587 * (argb >> 8 & 0xFF) + 0.114 * (argb & 0xFF));
}

// How well the words stand out, in the part of the picture where they read
// worst: the words' ink is cut into strips 16 pixels wide, and in each the
// pixels of the words' own red are set against the light of the pixels
// round them that are not (their rim, or what lies under them). The least
// mean difference of a strip, in luma (0 to 255).
int WorstContrast(const gfx::ArgbImage& image, const textfit::Ink& ink) {
  auto red = [&](int x, int y) {
    const uint32_t p = image.At(x, y);
    const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
    return r - b > 100 && g < 110;
  };
  int worst = 255;
  for (int left = static_cast<int>(ink.left); left < static_cast<int>(ink.right); left += 16) {
    long sum = 0, count = 0;
    for (int y = static_cast<int>(ink.top); y < static_cast<int>(ink.bottom); ++y)
      for (int x = left; x < std::min(left + 16, static_cast<int>(ink.right)); ++x) {
        if (!red(x, y)) continue;
        long around = 0, n = 0;
        for (int dy = -2; dy <= 2; ++dy)
          for (int dx = -2; dx <= 2; ++dx)
            if (!red(x + dx, y + dy)) around += Luma(image.At(x + dx, y + dy)), ++n;
        if (n == 0) continue;
        sum += around / n - Luma(image.At(x, y));
        ++count;
      }
    if (count >= 8) worst = std::min(worst, static_cast<int>(sum / count));
  }
  return worst;
}

// A hint as the play offers it: the bubble just after it took the hint.
struct OfferedHint {
  std::string where;
  int level;
  HintBubble bubble;
};

class HintPlaces : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    SetFieldGeometry(0);
    player.mLives = 0;  // for the last-life hint
    SetPlayProfile(&player);
  }
  void TearDown() override {
    SetPlayProfile(profiles);
    DialogFixture::TearDown();
  }

  // Every hint the levels offer, each at every anchor its rule takes from
  // them, found by running the rule that offers it.
  std::vector<OfferedHint> OfferEveryHint() {
    std::vector<OfferedHint> offered;
    for (int level = 0; level < 10; ++level) {
      const std::string at = "level " + std::to_string(level);
      // As the field is built: the start, the last life, a black hole, a teleport.
      for (int id : {kHintStart, kHintChallengeStart, kHintLastLife, kHintBlackHole, kHintTeleport}) {
        OnlyUnseen(id);
        PlayField built(level);
        Take(built, at, level, &offered);
      }
      OnlyUnseen(kHintPowerBar);  // once every ball rests
      PlayField field(level);
      for (int i = 0; i < 500 && field.mHint.IsHidden(); ++i) field.Update();
      Take(field, at, level, &offered);
      OnlyUnseen(kHintBonusGlow);  // at a ball that starts to glow
      for (const Ball& ball : field.mBalls) {
        if (ball.mOwner) continue;
        field.OfferHint(kHintBonusGlow, ball.mPosition);
        Take(field, at + ", ball at " + std::to_string(ball.mPosition.x), level, &offered);
      }
      // An item reaching its place in the bonus panel, for each place it can have.
      for (int kind : {kBonusBorder, kBonusFire, kBonusAim, kBonusNoWalls, kBonusFlash})
        for (int index = 0; index < 3; ++index) {
          player.mSeen = 0;
          field.mBonusItems.assign(static_cast<size_t>(index + 1), BonusItem(TVec2(), kBonusFire, 4000));
          BonusItem& item = field.mBonusItems.back();
          item = BonusItem(TVec2(), kind, 4000);
          item.mState = BonusItem::kInPanel;
          item.mPosition = ScreenToBoard(708, static_cast<float>(515 - 36 * index) - 0.5f);
          item.Update(index, field);
          Take(field, at + ", panel place " + std::to_string(index), level, &offered);
        }
      field.mBonusItems.clear();
      for (int id : {kHintLastBall, kHintLastBallOff, kHintChallengeLost, kHintChallengeAdd}) {
        OnlyUnseen(id);
        field.OfferHint(id, TVec2());
        Take(field, at, level, &offered);
      }
    }
    return offered;
  }

  // The bubble drawn alone over black, `fade` of the way from its start to its
  // place, its light turned upright (its tallest).
  // `moved` gets how far the drawing moved it in.
  gfx::ArgbImage DrawAlone(HintBubble hint, float fade, std::vector<textfit::DrawnText>* drawn,
                           float* moved = nullptr) {
    Settle(hint, fade);
    gfx::ArgbImage image;
    *drawn = textfit::WatchTexts([&] { image = Frame([&] { hint.Draw(); }); });
    if (moved) *moved = std::abs(hint.mDrawnShift.x) + std::abs(hint.mDrawnShift.y);
    return image;
  }

  // The bubble over its level as the game shows it.
  gfx::ArgbImage DrawOnBoard(const OfferedHint& offered) {
    PlayField field(offered.level);
    field.mHint = offered.bubble;
    Settle(field.mHint, 1);
    return Frame([&] { field.Draw(); });
  }

  MemoryPlayProfile player;

 private:
  void OnlyUnseen(int id) { player.mSeen = ~0ULL & ~(1ULL << id); }

  static void Settle(HintBubble& hint, float fade) {
    hint.mFade = fade;
    hint.mState = fade < 1 ? HintBubble::kFadingIn : HintBubble::kShown;
    hint.mPosition = hint.mStart + (hint.mPlace - hint.mStart) * fade;
    hint.mWobble = 0.25f;
  }

  static void Take(PlayField& field, const std::string& where, int level, std::vector<OfferedHint>* to) {
    if (field.mHint.mState == HintBubble::kFadingIn)
      to->push_back({where + ": " + HintLabel(field.mHint.mId), level, field.mHint});
    const bool enabled = field.mHint.mEnabled;
    field.mHint = HintBubble();
    field.mHint.mEnabled = enabled;
  }
};

// Every hint the game offers, at the anchors the levels give it (the power
// bar, a glowing ball, the bonus panel, a black hole, ...), while it slides in
// and where it rests: its words lie whole on the board, a margin from its
// edge, and nothing of the bubble, its light included, reaches the frame, the
// title strip or the HUD.
TEST_F(HintPlaces, EveryHintStaysOnTheBoard) {
  const std::vector<OfferedHint> offered = OfferEveryHint();
  std::set<std::string> labels;
  for (const OfferedHint& o : offered) labels.insert(HintLabel(o.bubble.mId));
  EXPECT_EQ(labels.size(), size_t(kHintCount));  // every hint was offered somewhere
  for (const OfferedHint& o : offered)
    for (float fade : {0.7f, 1.0f}) {
      SCOPED_TRACE(o.where + " at fade " + std::to_string(fade));
      std::vector<textfit::DrawnText> drawn;
      const gfx::ArgbImage image = DrawAlone(o.bubble, fade, &drawn);
      ExpectWordsOnTheBoard(drawn, 2);
      int outside = 0;
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
          if ((x < kBoardLeft || x >= kBoardRight || y < kBoardTop || y >= kBoardBottom) && Rgb(image, x, y))
            ++outside;
      EXPECT_EQ(outside, 0);
      if (::testing::Test::HasFailure()) {
        SaveFrame(image, "hint");
        return;
      }
    }
}

// Over its level as the game shows it, every hint reads on what lies under
// it: the light stone, the dark wall, a black hole or a teleport. Each kind of
// hint is drawn where it was moved furthest in, the hints of black holes and
// teleports at every one the levels hold.
TEST_F(HintPlaces, EveryHintReadsOnWhatLiesUnderIt) {
  const std::vector<OfferedHint> offered = OfferEveryHint();
  std::map<int, const OfferedHint*> furthest;
  std::map<int, float> moved;
  std::vector<const OfferedHint*> shown;
  for (const OfferedHint& o : offered) {
    const int id = o.bubble.mId;
    if (id == kHintBlackHole || id == kHintTeleport) shown.push_back(&o);
    std::vector<textfit::DrawnText> drawn;
    float shift = 0;
    DrawAlone(o.bubble, 1, &drawn, &shift);
    if (!furthest.count(id) || shift > moved[id]) furthest[id] = &o, moved[id] = shift;
  }
  for (const auto& [id, o] : furthest) shown.push_back(o);
  const char* folder = std::getenv("VANTOREL_SCREEN_FRAMES");
  for (const OfferedHint* o : shown) {
    SCOPED_TRACE(o->where);
    gfx::ArgbImage image;
    const auto drawn = textfit::WatchTexts([&] { image = DrawOnBoard(*o); });
    ASSERT_FALSE(drawn.empty());
    const int contrast = WorstContrast(image, drawn.back().ink);
    // Plain red words score about 20 on the stone and below 0 on a black hole;
    // with their pale rim, 40 and more everywhere.
    EXPECT_GE(contrast, 35);
    if (::testing::Test::HasFailure()) SaveFrame(image, "hint");
    // VANTOREL_SCREEN_FRAMES=DIR keeps the pictures, one per kind of hint.
    if (folder && furthest[o->bubble.mId] == o)
      gfx::WritePng(std::string(folder) + "/hint" + std::to_string(o->bubble.mId) + ".png", image);
  }
}

// A bubble asked for anywhere, off the board included, keeps its words on the
// board; in the board's middle it stays where it was asked for. The pointer
// on its words finds it where it is drawn (a click there closes the bubble
// and goes no further).
TEST_F(HintPlaces, AHintAskedForOffTheBoardIsMovedOntoIt) {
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
      ExpectWordsOnTheBoard(drawn, 0);
      if (drawn.empty()) continue;
      const textfit::Ink& ink = drawn.back().ink;
      if (place == TVec2(0.5f, 0.5f)) {
        EXPECT_NEAR((ink.left + ink.right) / 2, BoardToScreen(place).x, 2);
      }
      hint.HitTest(static_cast<int>((ink.left + ink.right) / 2),
                   static_cast<int>((ink.top + ink.bottom) / 2));
      EXPECT_TRUE(hint.mHovered);
    }
  gPlayState = GamePlayState{};  // the hover named the arrow pointer
}

INSTANTIATE_TEST_SUITE_P(Screens, FixedTexts, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TextCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
