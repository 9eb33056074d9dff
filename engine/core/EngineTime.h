// Engine time: the millisecond clock that tasks, clocks and animation read.
//
// It comes from a replaceable source. Until one is set, the platform's
// monotonic clock is used; the platform object installs its own (which leaves
// out time spent waiting for the host page), and tests install a manual one.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>

using TTimeSource = std::function<uint32_t()>;

// Current engine time in milliseconds; wraps after about 49.7 days, so
// compare times by their signed difference.
uint32_t GetEngineTime();

// Replaces the source; an empty function restores the platform clock.
void SetEngineTimeSource(TTimeSource source);
