/*
 * Turns pointer input into a marble choice, a power and a shot. OnMouseDown either grabs the power
 * bar, selects the hovered marble or arms the selected one, and Fire on release shoots only if
 * armed. Update runs in between: it sets the aim angle and the pointer sprite that arming depends
 * on, and makes the power swing while the button is held.
 */
#include "game/play/Launcher.h"

#include <cmath>

#include "game/play/GameHelpers.h"
#include "game/play/GameState.h"
#include "game/play/PlayField.h"

PowerBarSize gPowerBarSize;

namespace {

constexpr float kArtScale = 5.0f / 3.0f;
constexpr int kBarLeft = 38;
constexpr int kBarTop = 396;

float BarPixels() { return static_cast<float>(gPowerBarSize.height) * kArtScale; }

// Screen corners taken by controls, where the pointer never becomes the aiming circle and so a
// press cannot arm a shot.
bool InHudArea(int x, int y) {
  return (x <= 98 && y >= 360 && y <= 531) || (x <= 116 && y > 548) || (x > 683 && y > 548);
}

}  // namespace

int Launcher::BarRight() {
  return static_cast<int>(std::floor(kBarLeft + static_cast<float>(gPowerBarSize.width) * kArtScale));
}

int Launcher::BarBottom() { return static_cast<int>(std::floor(kBarTop + BarPixels())); }

// Full power at the top edge, none at the bottom. With the default height of 81 the bar is 135
// pixels tall, so y = 504 gives (135 - 504 + 396) / 135 = 0.2.
float Launcher::BarValue(int y) { return (BarPixels() - static_cast<float>(y) + kBarTop) / BarPixels(); }

bool Launcher::IsHoverable(const TVec2& point, const Ball& ball) const {
  // The reach is 15 percent beyond the marble's radius, in board units.
  return mEnabled && ball.mOwner && ball.mParked && (point - ball.mPosition).Length() < 1.15f * ball.mRadius;
}

void Launcher::OnMouseDown(const PlayField& field, int x, int y) {
  // The strip of 20 pixels above the bar gives full power without starting a drag.
  if (x > kBarLeft - 1 && x <= BarRight() && y >= 376 && y <= kBarTop) mPower = 1;
  if (x >= kBarLeft && x <= BarRight() && y >= kBarTop && y <= BarBottom()) {
    mDragging = true;
    mPower = BarValue(y);
    return;
  }
  if (mHovered >= 0) {
    mSwitchFade = 1;
    mPrevious = mSelected;
    mSelected = mHovered;
    return;
  }
  const Ball* selected = field.GetBall(mSelected);
  // The circle sprite comes from the last Update, which has already checked hovering, the control
  // areas and dragging.
  if (selected && mEnabled && selected->mParked && gPlayState.pointerSprite == kPointerCircle) {
    mHoldCountdown = 30;
    mArmed = true;
  }
}

bool Launcher::UpdatePowerDrag(int x, int y) {
  mOverBar = x >= kBarLeft && x <= BarRight() && y >= kBarTop && y <= BarBottom();
  if (!mDragging) return false;
  // A drag follows y alone, so the pointer may leave the bar sideways; above or below it the power
  // sticks at 1 or 0.
  if (y <= kBarTop) mPower = 1;
  else if (y < BarBottom()) mPower = BarValue(y);
  else mPower = 0;
  return true;
}

bool Launcher::Fire(PlayField& field, int x, int y) {
  // Any release ends a drag, even when no shot follows.
  mDragging = false;
  Ball* ball = field.GetBall(mSelected);
  if (!mArmed || !ball) return false;
  mArmed = false;
  mPowerState = 0;
  mHoldCountdown = 0;
  TVec2 direction = ScreenToBoard(static_cast<float>(x), static_cast<float>(y)) - ball->mPosition;
  direction.Normalize();
  // Power 1 gives 0.02 board units per step, the default 0.8 gives 0.016.
  ball->mVelocity = direction * (mPower * 2 / 100);
  ball->mResting = false;
  return true;
}

void Launcher::AdjustPower(bool up) {
  mPower += up ? 0.1f : -0.1f;
  if (mPower < 0) mPower = 0;
  if (mPower > 1) mPower = 1;
}

void Launcher::Update(const PlayField& field) {
  const int px = gPlayState.pointerX, py = gPlayState.pointerY;
  const Ball* selected = field.GetBall(mSelected);
  if (selected) {
    const TVec2 at = BoardToScreen(selected->mPosition);
    mAimAngle = AngleOf(static_cast<float>(px) - at.x, static_cast<float>(py) - at.y);
  }
  gPlayState.pointerSprite = kPointerArrow;
  if (mHovered < 0 && !InHudArea(px, py) && !mDragging && selected && selected->mParked && mEnabled)
    gPlayState.pointerSprite = kPointerCircle;

  mPhase += 0.003f;
  if (mPhase >= 1) mPhase = 0;
  if (mSwitchFade > 0) {
    mSwitchFade -= 0.03f;
    if (mSwitchFade < 0) mSwitchFade = 0;
  }

  // The power swings between 0 and 1, about 100 updates each way, until Fire stops it.
  if (mPowerState == 2) {
    mPower -= 0.01f;
    if (mPower < 0) mPower = 0, mPowerState = 1;
  } else if (mPowerState == 1) {
    mPower += 0.01f;
    if (mPower > 1) mPower = 1, mPowerState = 2;
  }

  // After 30 updates of holding the swing begins, downward first. A quicker click shoots with the
  // power as set.
  if (mHoldCountdown >= 1 && --mHoldCountdown == 0) mPowerState = 2;
}
