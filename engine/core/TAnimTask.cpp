#include "engine/core/TAnimTask.h"

#include "engine/core/EngineTime.h"
#include "engine/core/TClock.h"

namespace {

// Signed distance a - b of two wrapping millisecond values.
int Since(int a, int b) {
  return static_cast<int>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

}  // namespace

TAnimTask::TAnimTask(TClock* clock) : mClock(clock) {
  mDue = GetTime();
}

int TAnimTask::GetTime() const {
  return static_cast<int>(mClock ? mClock->GetTime() : GetEngineTime());
}

bool TAnimTask::IsReady(int phase) {
  return phase != 1 && mDue != -1 && Since(GetTime(), mDue) >= 0;
}

void TAnimTask::SetTimer(int delay, bool repeat, bool fromNow, bool catchUp) {
  mFromNow = fromNow;
  mCatchUp = catchUp;
  const int from = (fromNow || mDue == -1) ? GetTime() : mDue;
  mDue = static_cast<int>(static_cast<uint32_t>(from) + static_cast<uint32_t>(delay));
  mPeriod = repeat ? delay : 0;
}

bool TAnimTask::Run() {
  const int now = GetTime();
  if (Since(now, mDue) > kMaxLag) mDue = now;
  bool alive;
  do {
    mDue = static_cast<int>(static_cast<uint32_t>(mFromNow ? now : mDue) + static_cast<uint32_t>(mPeriod));
    alive = OnTimer();
    // Catching up needs a period that moves the due time on, and stops when
    // OnTimer stopped or re-armed the timer into the future.
  } while (alive && mCatchUp && mPeriod > 0 && mDue != -1 && Since(mDue, now) < 0);
  return alive;
}

int TAnimTask::TimeSinceDue() const {
  return mDue == -1 ? -1 : Since(GetTime(), mDue);
}

void TAnimTask::SetClock(TClock* clock) {
  const int since = TimeSinceDue();
  mClock = clock;
  if (since != -1) mDue = static_cast<int>(static_cast<uint32_t>(GetTime()) - static_cast<uint32_t>(since));
}
