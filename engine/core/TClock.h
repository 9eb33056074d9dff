// A pausable millisecond clock over engine time.
//
// A new clock is paused, not started, and reads 0. Start runs it; Pause
// freezes its value; a later Start continues from the frozen value, so the
// time spent paused never counts. Values wrap like engine time. Main thread only.
#pragma once

#include <cstdint>

class TClock {
 public:
  TClock() = default;
  virtual ~TClock() = default;

  uint32_t GetTime() const;
  // Runs the clock. Returns 0 when it was already running or on its first
  // start (which begins at 0); otherwise the milliseconds it spent paused.
  int Start();
  // Freezes the clock. Returns true when it was already paused.
  bool Pause();
  // Back to 0 and paused; the next Start continues from 0.
  void Reset();
  // Sets the current value, paused or running.
  void SetTime(uint32_t t);

  bool IsPaused() const { return mPaused; }

 private:
  uint32_t mBase = 0;         // engine time when last set
  uint32_t mOffset = 0;       // value at that moment
  uint32_t mFrozen = 0;       // value while paused
  uint32_t mPausedTotal = 0;  // engine time spent paused since last set
  bool mPaused = true;
  bool mStarted = false;
};
