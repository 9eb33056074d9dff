/*
 * Supplies the display's link to the engine as a table of replaceable functions, with defaults
 * that work before anything is installed. DisplayHost builds the one table on first use, and
 * callers then go through its entries. The default task entries share a task list held outside the
 * table, so ResetDisplayHost has to restore the entries and drop the list separately.
 */
#include "engine/display/TDisplayHost.h"

#include <cstdlib>
#include <memory>

#include "engine/core/TTask.h"
#include "platform/sys/Sys.h"
#include "platform/window/Window.h"

namespace {

// The engine task list used until the engine installs its own.
std::unique_ptr<TTaskList>& OwnTasks() {
  static std::unique_ptr<TTaskList> tasks;
  return tasks;
}

// Fills every entry, because calling an empty std::function throws std::bad_function_call.
TDisplayHost MakeDefaults() {
  TDisplayHost h;
  h.isActive = [] { return true; };
  h.isForeground = [] { return true; };
  h.hasArg = [](const char*) { return false; };
  h.isHalvoEdition = [] { return false; };
  h.parentWindow = [] { return uintptr_t(0); };
  h.isEmbedded = [] { return false; };
  h.mouseScale = [] { return 1.0f; };
  h.exitProcess = [](int code) { std::exit(code); };
  h.sleep = [](uint32_t ms) { sys::SleepMs(ms); };
  h.addEngineTask = [](TTask* task) {
    // The list is made on the first add and again on the first add after a reset.
    if (!OwnTasks()) OwnTasks() = std::make_unique<TTaskList>();
    OwnTasks()->Add(task);
  };
  h.runEngineTasks = [] {
    if (OwnTasks()) OwnTasks()->Run(0);
  };
  h.requestRedraw = [] {};
  h.drawingSuspended = [] { return false; };
  h.raiseDisplayChange = [] {};
  h.selectDefaultCursor = [] {};
  h.cursorPos = [](int* x, int* y) { win::GetCursorPos(x, y); };
  h.cursorShown = [] { return true; };
  return h;
}

}  // namespace

TDisplayHost& DisplayHost() {
  static TDisplayHost host = MakeDefaults();
  return host;
}

void ResetDisplayHost() {
  // Assigns into the existing object, so references handed out by DisplayHost stay valid.
  DisplayHost() = MakeDefaults();
  OwnTasks().reset();
}
