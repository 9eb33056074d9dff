// Bonus items: released by a glowing ball that is knocked out, an item flies to
// the bonus panel, switches its kind's effect on and counts down; at 0 the
// effect goes off. Extra marble and extra life act at once.
#pragma once

#include "engine/core/TVec.h"

class PlayField;

class BonusItem {
 public:
  enum State : int { kFlying = 0, kEntering = 1, kInPanel = 2 };

  BonusItem(const TVec2& position, int kind, int countdown);
  // One step: panel place for its index, countdown, movement, glow.
  void Update(int index, PlayField& field);
  void Move(PlayField& field);
  // Drawn by the field drawing (game/playdraw).
  void Draw(int index) const;

  TVec2 mPosition;
  TVec2 mTarget;
  int mState = kFlying;
  int mCountdown = 0;
  float mGlowPhase = 0;
  int mKind = 0;
};

// Countdown of an item of this kind (steps).
int BonusCountdown(int kind);
