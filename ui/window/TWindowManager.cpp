#include "ui/window/TWindowManager.h"

#include "ui/script/TWindowScript.h"

TWindowManager::~TWindowManager() { delete mScript; }

void TWindowManager::SetWindowScript(TWindowScript* script) {
  if (script == mScript) return;
  delete mScript;
  mScript = script;
}

void TWindowManager::SetMainWindowSize(int width, int height) {
  mRootWidth = width;
  mRootHeight = height;
  mRedraw = true;
}

bool TWindowManager::HandleEvent(const TEvent& event) {
  if (event.type == TEvent::kPaint) mRedraw = true;
  if (event.type == TEvent::kIdle || event.type == TEvent::kPaint) mRedraw = false;  // the frame is drawn here
  return false;
}
