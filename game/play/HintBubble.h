// The hint bubble: the first time a player meets a feature, a short text in a
// bubble on the board. Each hint shows once per player (the profile remembers
// it), only while the player wants hints, and one at a time: a request while
// another hint is on screen is dropped.
#pragma once

#include "engine/core/TString.h"
#include "engine/core/TVec.h"

enum HintId : int {
  kHintStart = 0,
  kHintLastBall = 1,
  kHintLastBallOff = 2,
  kHintLastLife = 3,
  kHintChallengeStart = 4,
  kHintPowerBar = 5,
  kHintChallengeLost = 6,  // shown every time, never remembered
  kHintBonusGlow = 7,
  kHintBlackHole = 8,
  kHintTeleport = 9,
  kHintBonusNoWalls = 10,
  kHintBonusBorder = 11,
  kHintBonusAim = 12,
  kHintBonusFire = 13,
  kHintBonusFlash = 14,
  kHintChallengeAdd = 15,
  kHintCount = 16,
};

// String-table label of a hint's text; null for an unknown id.
const char* HintLabel(int id);

inline const TVec2 kNoHintStart(-100, -100);

class HintBubble {
 public:
  enum State : int { kFadingIn = 0, kShown = 1, kFadingOut = 2, kHidden = 3 };

  // Asks for a hint. `start` of kNoHintStart: the bubble appears at its place.
  // True when the bubble took it.
  bool Show(int id, const TVec2& place, const TVec2& start = kNoHintStart);
  void Hide() { mState = kFadingOut; }
  void Update();
  // Pointer in screen pixels; sets hovered (and the arrow pointer over the bubble).
  void HitTest(int px, int py);
  bool IsHidden() const { return mState == kHidden; }
  // Drawn last by the field drawing (game/playdraw).
  void Draw() const;

  TVec2 mPosition;
  TVec2 mStart;
  TVec2 mPlace;
  float mWidth = 0, mHeight = 0;  // factors of the field size
  TString mText;
  int mId = -1;
  bool mEnabled = true;
  bool mHovered = false;
  int mState = kHidden;
  float mFade = 0;
  float mWobble = 0;
  int mShows = 0;  // hints taken so far (tools watch it)
  // How far the drawing last moved the bubble from its position (screen
  // pixels) to keep its words on the board; the hover test follows it.
  mutable TVec2 mDrawnShift;
};
