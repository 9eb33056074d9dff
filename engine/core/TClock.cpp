/*
 * Derives its time from engine time in unsigned arithmetic, so wraparound cancels out, and reports
 * mFrozen while paused.
 */
#include "engine/core/TClock.h"

#include "engine/core/EngineTime.h"

void TClock::SetTime(uint32_t t) {
  mBase = GetEngineTime();
  mOffset = mFrozen = t;
  mPausedTotal = 0;
}

uint32_t TClock::GetTime() const {
  if (mPaused) return mFrozen;
  return GetEngineTime() + mOffset - mPausedTotal - mBase;
}

bool TClock::Pause() {
  if (mPaused) return true;
  mFrozen = GetTime();
  mPaused = true;
  return false;
}

int TClock::Start() {
  if (!mPaused) return 0;
  mPaused = false;
  if (!mStarted) {
    mStarted = true;
    SetTime(0);
    return 0;
  }
  // With mPaused cleared GetTime runs live: frozen at 500 and resumed 300 ms later, it gives 800,
  // so span is 300.
  const uint32_t span = GetTime() - mFrozen;  // still counts the pause
  mPausedTotal += span;
  return static_cast<int>(span);
}

void TClock::Reset() {
  SetTime(0);
  mPaused = true;
}
