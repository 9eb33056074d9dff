/*
 * Runs one hint bubble through fading in, shown, fading out and hidden. Show accepts a request
 * only from the hidden state, copies the hint's text, size and path into the bubble and starts the
 * fade. Update then advances the fade, slides the bubble along its path and tests the pointer
 * against it. The bubble stays up until Hide starts the way back.
 */
#include "game/play/HintBubble.h"

#include "game/play/GameHelpers.h"
#include "game/play/GameState.h"

namespace {

struct HintInfo {
  const char* label;
  float width, height;
  bool fixed;  // shown at `place` whatever the caller asks
  TVec2 place;
};

// Indexed directly by HintId, so the rows must stay in the order of that enum. Sizes are factors
// of the field size, places are board points.
const HintInfo kHints[kHintCount] = {
    {"hint start", 1.05f, 0.26f, false, {}},
    {"hint last ball", 1.05f, 0.26f, true, {0.5f, 0.8f}},
    {"hint last ball off", 1.05f, 0.26f, true, {0.5f, 0.8f}},
    {"hint last life", 0.9f, 0.26f, true, {0.5f, 0.8f}},
    {"hint challenge start", 1.2f, 0.26f, true, {0.5f, 0.8f}},
    {"hint powerbar", 0.9f, 0.26f, false, {}},
    {"hint challenge lost", 1.05f, 0.26f, true, {0.4f, 0.9f}},
    {"hint bonus glow", 1.05f, 0.26f, false, {}},
    {"hint black hole", 0.9f, 0.26f, false, {}},
    {"hint teleport", 0.9f, 0.26f, false, {}},
    {"hint bonus nowalls", 1.05f, 0.26f, false, {}},
    {"hint bonus border", 0.9f, 0.26f, false, {}},
    {"hint bonus aim", 1.05f, 0.273f, false, {}},
    {"hint bonus fire", 1.05f, 0.26f, false, {}},
    {"hint bonus flash", 1.05f, 0.286f, false, {}},
    {"hint challenge add", 1.05f, 0.26f, true, {0.5f, 0.5f}},
};

}  // namespace

const char* HintLabel(int id) { return id >= 0 && id < kHintCount ? kHints[id].label : nullptr; }

bool HintBubble::Show(int id, const TVec2& place, const TVec2& start) {
  PlayProfile& profile = GetPlayProfile();
  if (!mEnabled || !profile.GetShowHint() || profile.IsHintShown(id) || mState != kHidden) return false;
  if (id < 0 || id >= kHintCount) {
    // Unknown hints have nothing to show; they are only remembered.
    if (id >= kHintCount) profile.SetHintShown(id);
    return false;
  }
  const HintInfo& info = kHints[id];
  mText = GetText(info.label);
  mWidth = info.width, mHeight = info.height;
  // A fixed hint ignores both points the caller passed and fades in without moving.
  if (info.fixed) {
    mPlace = mStart = info.place;
  } else if (id == kHintBonusGlow) {
    // The glow hint starts on the given point and slides 0.2 of the board width to the right of
    // it, whatever start was passed.
    mStart = place;
    mPlace = place + TVec2(0.2f, 0);
  } else {
    mPlace = place;
    mStart = start == kNoHintStart ? place : start;
  }
  mPosition = mStart;
  mDrawnShift = TVec2();
  mFade = 0;
  mState = kFadingIn;
  mId = id;
  ++mShows;
  if (id != kHintChallengeLost) profile.SetHintShown(id);
  return true;
}

void HintBubble::Update() {
  if (mState != kHidden) {
    mWobble += 0.001f;
    if (mWobble >= 1) mWobble = 0;
  }
  if (mState == kFadingIn || mState == kFadingOut) {
    if (mState == kFadingIn) {
      mFade += 0.02f;
      if (mFade >= 1) mFade = 1, mState = kShown;
    } else {
      mFade -= 0.02f;
      if (mFade <= 0) mFade = 0, mState = kHidden;
    }
    // The fade doubles as the position along the path, so a bubble fading out returns to its
    // start. Hide during the fade-in reverses it from wherever it has got to. A full fade takes
    // about 50 updates.
    mPosition = mStart + (mPlace - mStart) * mFade;
  }
  HitTest(gPlayState.pointerX, gPlayState.pointerY);
}

void HintBubble::HitTest(int px, int py) {
  mHovered = false;
  if (mState != kShown) return;
  const TVec2 screen = BoardToScreen(mPosition) + mDrawnShift;
  const int cx = static_cast<int>(screen.x), cy = static_cast<int>(screen.y);
  // Half the size of the hover box, 0.3 of the full size on each side of the centre: a width of
  // 1.05 on a 547 pixel field reaches about 172 pixels left and right.
  const float hw = static_cast<float>(gFieldGeometry.fieldWidth) * mWidth * 0.3f;
  const float hh = static_cast<float>(gFieldGeometry.fieldHeight) * mHeight * 0.3f;
  if (cx - hw < px && px < cx + hw && cy - hh < py && py < cy + hh) {
    mHovered = true;
    gPlayState.pointerSprite = kPointerArrow;
  }
}
