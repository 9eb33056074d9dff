/*
 * Keeps one shared handler in a function-local static, created on first use; setting a new one
 * replaces the old.
 */
#include "engine/render/OutOfVideoMemory.h"

#include "engine/core/Log.h"

namespace {
std::function<void()>& Handler() {
  static std::function<void()> handler;
  return handler;
}
}  // namespace

void SetOutOfVideoMemoryHandler(std::function<void()> handler) {
  Handler() = std::move(handler);
}

void ReportOutOfVideoMemory() {
  if (Handler())
    Handler()();
  else
    LogMessage("Out of video memory reported with no handler installed");
}
