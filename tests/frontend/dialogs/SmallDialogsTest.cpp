// The credits, privacy-policy and new-game dialogs: their construction, the
// credits' scroll, where each button leads (by click, Enter and Escape), and
// the profile after "yes" and "no".
#include <algorithm>
#include <cmath>
#include <set>

#include "DialogFixture.h"
#include "engine/services/Settings.h"
#include "game/frontend/dialogs/CreditsDialog.h"
#include "game/frontend/dialogs/PolicyDialog.h"
#include "game/frontend/dialogs/YesNoDialog.h"
#include "game/playdraw/LaidOutText.h"
#include "ui/text/TTextLayout.h"

namespace {

using CreditsDialogTest = DialogFixture;

// The empty lines before the credits in the scroll text, each a blank and a break.
int LeadingLines(const CreditsDialog& d) {
  const std::string text = d.GetScrollText().CStr();
  int lines = 0;
  while (text.compare(2 * size_t(lines), 2, " \n") == 0) ++lines;
  return lines;
}

TEST_F(CreditsDialogTest, ScrollTextStartsWhereTheTextComesIntoView) {
  EXPECT_STREQ(CreditsDialog::ScrollTextOf("A\nB", 3).CStr(), " \n \n \nA\nB");
  EXPECT_STREQ(CreditsDialog::ScrollTextOf("A", 0).CStr(), "A");
  struct Case {
    int boxTop, enterY, lineHeight, leading;
  } cases[] = {{62, 233, 24, 7}, {62, 86, 24, 1}, {62, 85, 24, 0},
               {62, 62, 24, 0},  {62, 40, 24, 0}, {62, 233, 0, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(CreditsDialog::LeadingLinesOf(c.boxTop, c.enterY, c.lineHeight), c.leading)
        << c.boxTop << " " << c.enterY << " " << c.lineHeight;
  // One pass runs until the last line has left the box at its top.
  EXPECT_EQ(CreditsDialog::ScrollLinesOf(7, 31), 38);
  EXPECT_EQ(CreditsDialog::ScrollLinesOf(0, 0), 0);
}

TEST_F(CreditsDialogTest, BuiltFromTheCreditsTextAndTheVersion) {
  SetConfig("version", "1.4.2");
  auto* d = Open<CreditsDialog>("CreditsDialog", 1);
  ASSERT_TRUE(d);
  EXPECT_STREQ(d->GetVersionText().CStr(), "v1.4.2");
  EXPECT_EQ(d->GetWidth(), 440);
  EXPECT_EQ(d->GetHeight(), 310);
  EXPECT_EQ(std::make_pair(d->OkButton().x, d->OkButton().y), std::make_pair(150, 270));
  // The text box starts at 62 and the lower decoration at 233: seven lines of
  // the 24-pixel game font between them.
  const int leading = LeadingLines(*d);
  EXPECT_EQ(leading, 7);
  EXPECT_EQ(d->GetScrollText().CStr() + 2 * leading, std::string(GetText("credits text").CStr()));
  // The credits' lines in the centred game font in a box of (440 - 100) x (310 - 80).
  const TColor ink(0, 0, 0, 1);
  std::unique_ptr<TTextLayout> probe(CreateTextLayout(GetText("credits text"), 340, 230,
                                                      TTextLayout::kCenter | TTextLayout::kMiddle,
                                                      kGameFontFile, kGameFontSize, &ink));
  EXPECT_EQ(d->GetScrollLines(), leading + probe->GetLineCount());
}

// In one pass of the scroll every line of the credits, the blank ones between
// the sections too, is drawn inside the text box.
TEST_F(CreditsDialogTest, EveryLineComesIntoViewInOnePass) {
  auto* d = Open<CreditsDialog>("CreditsDialog", 0);
  ASSERT_TRUE(d);
  const std::string text = GetText("credits text").CStr();
  const int credits = 1 + int(std::count(text.begin(), text.end(), '\n'));
  const int leading = LeadingLines(*d);
  std::set<int> seen;
  WatchLaidOutTexts([&](const LaidOutTextDraw& draw) {
    const TTextLayout& l = *draw.layout;
    if (l.GetLineCount() < credits) return;
    const float first = l.GetFirstLine();
    float y = -(first - std::floor(first)) * float(l.GetFontSize());
    for (int i = int(first); i < l.GetLineCount(); ++i) {
      if (y + float(l.GetFontSize()) > float(draw.rect.bottom - draw.rect.top)) break;
      if (l.Lines()[i]->height > 0) seen.insert(i);
      y += float(l.Lines()[i]->height);
    }
  });
  for (int tick = 0; tick < 5000; tick += 25) {
    DrawScreen(*screen);
    Tick(*screen, 25);
  }
  WatchLaidOutTexts(nullptr);
  for (int i = leading; i < leading + credits; ++i)
    EXPECT_TRUE(seen.count(i)) << "credits line " << i - leading + 1;
}

TEST_F(CreditsDialogTest, ScrollWrapsAfterFiveThousandTicks) {
  auto* d = Open<CreditsDialog>("CreditsDialog", 0);
  const float opened = d->GetScroll();
  EXPECT_NEAR(opened, (kOpenTicks - 1) * 0.0002f, 1e-4);  // one step per update
  Tick(*screen, 4990 - kOpenTicks);
  EXPECT_GT(d->GetScroll(), 0.99f);
  int more = 0;
  while (d->GetScroll() > 0.5f && more < 100) Tick(*screen, 1), ++more;
  EXPECT_GE(4990 + more, 5000);
  EXPECT_LE(4990 + more, 5002);
  EXPECT_LT(d->GetScroll(), 0.001f);
}

// Pixels of the body text's brown ink (115, 54, 15) in the credits' text box,
// between the two decorations (local 64 to 233).
int InkInTextBox(const gfx::ArgbImage& image, const CDialog& d) {
  int n = 0;
  const int left = 400 - d.GetWidth() / 2, top = 320 - d.GetHeight() / 2;
  for (int y = top + 64; y < top + 233; ++y)
    for (int x = left + 60; x < left + d.GetWidth() - 60; ++x) {
      const uint32_t p = image.At(x, y);
      const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
      n += r >= 100 && r <= 135 && g >= 40 && g <= 70 && b <= 35;
    }
  return n;
}

// The credits come in from under the lower decoration as the dialog opens:
// within a second of the request the first line shows, and the box fills as
// they scroll.
TEST_F(CreditsDialogTest, CreditsShowWithinASecond) {
  auto* d = Open<CreditsDialog>("CreditsDialog", 0);
  Tick(*screen, 100 - kOpenTicks);
  const gfx::ArgbImage second = DrawScreen(*screen);
  EXPECT_GT(InkInTextBox(second, *d), 40);
  if (HasFailure()) SaveFrame(second, "credits-after-a-second");
  Tick(*screen, 1000);
  EXPECT_GT(InkInTextBox(DrawScreen(*screen), *d), 500);
}

TEST_F(CreditsDialogTest, OkEnterAndEscapeReturnToTheOptionsWithTheArgument) {
  for (int how : {0, 13, 27})
    for (int argument : {0, 1}) {
      screen = std::make_unique<PlainScreen>();
      auto* d = Open<CreditsDialog>("CreditsDialog", argument);
      if (how) {
        Key(how);
      } else {
        Click(MidX(d->OkButton()), MidY(d->OkButton()));
      }
      EXPECT_FALSE(d->IsOpen());
      EXPECT_EQ(NextDialog(), "OptionsDialog");
      EXPECT_EQ(Dialog()->GetNextDialogArgument(), argument);
    }
}

using PolicyDialogTest = DialogFixture;

TEST_F(PolicyDialogTest, OkClosesOrGoesBackToTheMoreInfoDialog) {
  struct Case {
    int argument, how;
    const char* next;
  } cases[] = {{0, 0, ""},
               {0, 27, ""},
               {1, 0, "MoreInfoDialog"},
               {1, 13, "MoreInfoDialog"},
               {1, 27, "MoreInfoDialog"}};
  for (const Case& c : cases) {
    screen = std::make_unique<PlainScreen>();
    auto* d = Open<PolicyDialog>("PolicyDialog", c.argument);
    ASSERT_TRUE(d);
    EXPECT_EQ(std::make_pair(d->OkButton().x, d->OkButton().y), std::make_pair(155, 260));
    if (c.how) {
      Key(c.how);
    } else {
      Click(MidX(d->OkButton()), MidY(d->OkButton()));
    }
    EXPECT_FALSE(d->IsOpen());
    EXPECT_EQ(NextDialog(), c.next);
    EXPECT_EQ(NextScreen(), "");
  }
}

class YesNoDialogTest : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    profiles->CreateNewUser("Ann");
    profiles->SetLives(1);
    profiles->SetAdvLevelNum(12);
  }
  struct Progress {
    int lives, level, run;
    bool operator==(const Progress&) const = default;
  };
  Progress Now() { return {profiles->GetLives(), profiles->GetAdvLevelNum(), profiles->GetAdvTime()}; }
};

TEST_F(YesNoDialogTest, YesResetsTheAdventureAndGoesToTheStory) {
  for (int how : {0, 13}) {
    screen = std::make_unique<PlainScreen>();
    const int run = profiles->GetAdvTime();
    auto* d = Open<YesNoDialog>("YesNoDialog", 1);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->GetHeight(), 155);
    if (how) {
      Key(how);
    } else {
      Click(MidX(d->YesButton()), MidY(d->YesButton()));
    }
    EXPECT_EQ(Now(), (Progress{3, -1, run + 1}));
    EXPECT_EQ(NextScreen(), "StoryScreen");
    EXPECT_EQ(NextDialog(), "");
    profiles->SetLives(1);
  }
}

TEST_F(YesNoDialogTest, NoChangesNothingAndGoesBackToTheStartDialog) {
  for (int how : {0, 27}) {
    screen = std::make_unique<PlainScreen>();
    const Progress before = Now();
    auto* d = Open<YesNoDialog>("YesNoDialog", 1);
    if (how) {
      Key(how);
    } else {
      Click(MidX(d->NoButton()), MidY(d->NoButton()));
    }
    EXPECT_EQ(Now(), before);
    EXPECT_EQ(NextDialog(), "StartDialog");
    EXPECT_EQ(NextScreen(), "");
  }
}

// A key stands for its own button only: Escape with the pointer on "yes"
// must not start a new game, Enter with it on "no" must not also go back.
TEST_F(YesNoDialogTest, KeyPressFiresOnlyItsOwnButton) {
  const Progress before = Now();
  auto* d = Open<YesNoDialog>("YesNoDialog", 1);
  MoveTo(MidX(d->YesButton()), MidY(d->YesButton()));
  ASSERT_EQ(d->YesButton().state, ImageButton::kHover);
  Key(27);
  EXPECT_EQ(Now(), before);
  EXPECT_EQ(NextDialog(), "StartDialog");
  EXPECT_EQ(NextScreen(), "");

  screen = std::make_unique<PlainScreen>();
  d = Open<YesNoDialog>("YesNoDialog", 1);
  MoveTo(MidX(d->NoButton()), MidY(d->NoButton()));
  Key(13);
  EXPECT_EQ(NextScreen(), "StoryScreen");
  EXPECT_EQ(NextDialog(), "") << "the no button did not fire as well";
}

}  // namespace
