// The launcher: which marble the player shoots, the power bar, aiming and the
// shot. Input arrives in screen pixels through the field. Balls are kept by
// their index in the field's ball vector (-1: none); the field moves the
// indexes along when it removes a ball.
#pragma once

#include "engine/core/TVec.h"

class Ball;
class PlayField;

// Size of the power-bar picture in texture pixels; the bar is drawn at 5/3 of
// it with its top left corner at (38, 396). The drawing sets the real size once
// the picture is loaded.
struct PowerBarSize {
  int width = 30;
  int height = 81;
};
extern PowerBarSize gPowerBarSize;

class Launcher {
 public:
  void Select(int index) { mSelected = index; }
  bool IsHoverable(const TVec2& point, const Ball& ball) const;
  // False when the press went to the bar or selected a marble (nothing armed).
  void OnMouseDown(const PlayField& field, int x, int y);
  // Pointer moved: tracks the bar; true while dragging it.
  bool UpdatePowerDrag(int x, int y);
  // Button released: true when it fired the selected marble toward (x, y).
  bool Fire(PlayField& field, int x, int y);
  void AdjustPower(bool up);
  void Update(const PlayField& field);
  // Drawn by the field drawing (game/playdraw).
  void Draw(const PlayField& field) const;
  void DrawAimArrows(const Ball& marble, float alpha) const;
  void DrawPowerBar() const;

  // Bar geometry in screen pixels.
  static int BarRight();
  static int BarBottom();
  static float BarValue(int y);

  int mSelected = -1;
  int mPrevious = -1;
  int mHovered = -1;
  float mPhase = 0;
  float mSwitchFade = 0;
  float mPower = 0.8f;
  int mPowerState = 0;  // 0 still, 1 rising, 2 falling
  bool mDragging = false;
  int mHoldCountdown = 0;
  bool mArmed = false;
  bool mOverBar = false;
  float mAimAngle = 0;
  bool mEnabled = true;
};

// Speed of a shot at full power, board units per step.
inline constexpr float kFullShotSpeed = 0.02f;
