// The hint bubble: once per player, one at a time, and clicks.
#include <gtest/gtest.h>

#include "PlayFixture.h"

namespace {

void FadeOut(HintBubble& h) {
  h.Hide();
  for (int i = 0; i < 60; ++i) h.Update();
}

}  // namespace

TEST_F(PlayTest, EachHintShowsOncePerPlayerAndOneAtATime) {
  profile.mShowHint = true;
  HintBubble h;
  EXPECT_TRUE(h.Show(kHintStart, TVec2(0.5f, 0.8f), TVec2(0.5f, 0.9375f)));
  EXPECT_EQ(h.mPosition, TVec2(0.5f, 0.9375f));
  EXPECT_STREQ(h.mText.CStr(), "hint start");
  // Busy: another request is dropped and not remembered.
  EXPECT_FALSE(h.Show(kHintBonusGlow, TVec2(0.3f, 0.3f)));
  EXPECT_FALSE(profile.IsHintShown(kHintBonusGlow));
  for (int i = 0; i < 51; ++i) h.Update();  // 50 steps, give or take rounding
  EXPECT_EQ(h.mState, HintBubble::kShown);
  EXPECT_NEAR(h.mPosition.y, 0.8f, 1e-5f);
  FadeOut(h);
  EXPECT_TRUE(h.IsHidden());

  EXPECT_FALSE(h.Show(kHintStart, TVec2(0.5f, 0.8f)));
  EXPECT_TRUE(h.Show(kHintBonusGlow, TVec2(0.3f, 0.3f)));
  EXPECT_EQ(h.mPlace, TVec2(0.5f, 0.3f));  // ends 0.2 to the right of the ball
  FadeOut(h);

  // The challenge-lost hint comes every time; a new player sees hint 0 again.
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(h.Show(kHintChallengeLost, TVec2()));
    EXPECT_EQ(h.mPlace, TVec2(0.4f, 0.9f));
    FadeOut(h);
  }
  MemoryPlayProfile fresh;
  SetPlayProfile(&fresh);
  EXPECT_TRUE(h.Show(kHintStart, TVec2(0.5f, 0.8f)));
  SetPlayProfile(&profile);

  // With hints switched off nothing is shown or remembered.
  profile = MemoryPlayProfile{};
  profile.mShowHint = false;
  HintBubble off;
  EXPECT_FALSE(off.Show(kHintTeleport, TVec2(0.5f, 0.5f)));
  EXPECT_FALSE(profile.IsHintShown(kHintTeleport));
}

TEST_F(PlayTest, AClickOnTheBubbleOnlyClosesItAClickElsewhereAlsoReachesTheLauncher) {
  AddBall(0.5f, 0.3f, 0.02f);
  profile.mShowHint = true;
  auto field = Build();
  ASSERT_EQ(field->mHint.mId, kHintStart);
  for (int i = 0; i < 60; ++i) field->mHint.Update();
  ASSERT_EQ(field->mHint.mState, HintBubble::kShown);

  // On the bubble: it fades, the marble under it is not selected.
  const TVec2 bubble = BoardToScreen(field->mHint.mPosition);
  field->mHint.HitTest(static_cast<int>(bubble.x), static_cast<int>(bubble.y));
  ASSERT_TRUE(field->mHint.mHovered);
  field->mLauncher.mHovered = 2;
  field->OnMouseDown(static_cast<int>(bubble.x), static_cast<int>(bubble.y));
  EXPECT_EQ(field->mHint.mState, HintBubble::kFadingOut);
  EXPECT_EQ(field->mLauncher.mSelected, 4);

  // Shown again and clicked elsewhere: it fades and the press selects.
  field->mHint.mState = HintBubble::kShown;
  field->mHint.HitTest(10, 10);
  field->OnMouseDown(10, 10);
  EXPECT_EQ(field->mHint.mState, HintBubble::kFadingOut);
  EXPECT_EQ(field->mLauncher.mSelected, 2);
}
