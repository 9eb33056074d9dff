// Timed tasks: a task that fires OnTimer when its due time comes, once or
// every period, measured on its own clock or on engine time.
#pragma once

#include <cstdint>

#include "engine/core/TTask.h"

class TClock;

class TAnimTask : public TTask {
 public:
  // A task falling further behind than this starts afresh from now.
  static constexpr int kMaxLag = 1000;

  // `clock` is not owned and must outlive the task; null means engine time.
  // The task is due at once until a timer is set.
  explicit TAnimTask(TClock* clock = nullptr);

  // Never ready in frame-drawing passes (phase 1); otherwise when due.
  bool IsReady(int phase) override;
  // Fires OnTimer for the due time(s) that have come and schedules the next.
  bool Run() override;
  // The timed action; false ends the task.
  virtual bool OnTimer() = 0;

  // Time on the task's clock (engine time without one).
  int GetTime() const;
  // Due `delay` ms after now (`fromNow`, or when nothing was scheduled) or
  // after the previous due time; `repeat` makes `delay` the period. With
  // `catchUp`, a late repeating task fires once for every period it missed.
  void SetTimer(int delay, bool repeat, bool fromNow, bool catchUp);
  // How long ago the task became due (negative while waiting); -1 when stopped.
  int TimeSinceDue() const;
  void StopTimer() { mDue = -1; }
  // Moves to another clock keeping the distance to the due time.
  void SetClock(TClock* clock);

  bool IsScheduled() const { return mDue != -1; }

 private:
  int mDue;
  int mPeriod = 0;
  bool mFromNow = false;
  bool mCatchUp = false;
  TClock* mClock;
};
