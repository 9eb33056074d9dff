// The renderer on the software display, for tests that draw without a window.
#pragma once

#include <gtest/gtest.h>

#include "engine/display/TDisplayHost.h"
#include "engine/display/TPlatformData.h"
#include "engine/render/TRenderer.h"
#include "platform/gfx/Gfx.h"

// Sets a WIDTH x HEIGHT display up under the renderer, clipped to the whole screen.
inline void OpenHeadlessDisplay(int width, int height) {
  TRenderer* renderer = TRenderer::Instance();
  ASSERT_TRUE(TPlatformData::Instance()->SetDisplay(width, height, false, true, true, false));
  renderer->PushClipRect(TRect(0, 0, width, height));
}

// Drops the renderer and the display and starts the software device afresh.
inline void CloseHeadlessDisplay() {
  TRenderer::Destroy();
  ResetDisplayHost();
  gfx::GfxMachine::Get().Reset();
}
