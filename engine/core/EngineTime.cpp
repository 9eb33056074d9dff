/*
 * Reads time through one stored function, or sys::Ticks while that is empty.
 */
#include "engine/core/EngineTime.h"

#include <utility>

#include "platform/sys/Sys.h"

namespace {

// Built on first use, so static initialisers may call it.
TTimeSource& Source() {
  static TTimeSource source;
  return source;
}

}  // namespace

uint32_t GetEngineTime() {
  const TTimeSource& source = Source();
  return source ? source() : sys::Ticks();
}

void SetEngineTimeSource(TTimeSource source) {
  Source() = std::move(source);
}
