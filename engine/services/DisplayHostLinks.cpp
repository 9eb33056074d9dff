// The display device's view of the platform object and the engine.
#include "engine/display/TDisplayHost.h"
#include "engine/host/HostChannel.h"
#include "engine/platform/CommandLine.h"
#include "engine/platform/TPlatform.h"
#include "engine/services/EngineLinks.h"
#include "engine/services/TEngine.h"
#include "ui/window/TWindowManager.h"

// Fills the display host's callbacks with lambdas that hold the raw engine and platform pointers,
// so none may be called once either object is deleted; the engine's destructor calls
// UnjoinDisplayHost before it deletes the platform. State is read through the pointers at each
// call and not copied here, so later changes to the platform show at once.
void JoinDisplayHost(TEngine* engine) {
  TPlatform* platform = engine->GetPlatform();
  TDisplayHost& host = DisplayHost();
  host.isActive = [platform] { return platform->windowActive.load(); };
  host.isForeground = [platform] { return platform->IsForeground(); };
  host.hasArg = [](const char* flag) { return HasOption(GetCommandLine(), flag); };
  host.isHalvoEdition = [] { return IsHalvoEdition(); };
  host.parentWindow = [platform] { return uintptr_t(platform->parentWindow); };
  host.isEmbedded = [platform] { return platform->embedded; };
  host.mouseScale = [platform] { return platform->mouseScale.load(); };
  host.exitProcess = [platform](int code) { platform->ExitProcess(code); };
  host.sleep = [engine](uint32_t ms) { engine->Sleep(ms); };
  host.addEngineTask = [engine](TTask* task) { engine->AddEngineTask(task); };
  host.runEngineTasks = [engine] { engine->RunEngineTasks(); };
  // The window manager is looked up at each call because shutdown deletes it and nulls the pointer
  // while these callbacks are still joined; a redraw request then does nothing.
  host.requestRedraw = [platform] {
    if (platform->windowManager) platform->windowManager->Invalidate();
  };
  // Without a window manager the answer is false, so drawing counts as not suspended.
  host.drawingSuspended = [platform] {
    return platform->windowManager && platform->windowManager->IsDrawingSuspended();
  };
  host.raiseDisplayChange = [platform] { platform->displayChangePending = true; };
  // The built-in arrow with its tip as the hot spot.
  host.selectDefaultCursor = [engine] { engine->SetCursorImage(TCursorSpec{0, nullptr, 2, 2}); };
  host.cursorPos = [platform](int* x, int* y) { platform->GetPointer(x, y); };
  host.cursorShown = [platform] { return platform->cursorShown; };
}

void UnjoinDisplayHost() {
  ResetDisplayHost();
}
