// The renderer on the software display, for tests that draw without a window.
#pragma once

#include <gtest/gtest.h>

#include "engine/display/TDisplayHost.h"
#include "engine/display/TPlatformData.h"
#include "engine/render/TRenderer.h"
#include "platform/gfx/Gfx.h"
#include "platform/gfx/SurfacePng.h"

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

// Runs `draw` in a 2D frame over a black WIDTH x HEIGHT screen and answers
// what the frame holds (empty when no frame opens).
template <typename F>
gfx::ArgbImage DrawHeadlessFrame(int width, int height, F draw) {
  TRenderer* renderer = TRenderer::Instance();
  gfx::ArgbImage screen;
  // Cleared before the frame opens: a plain colour fill of the whole target.
  renderer->FillRect(TRect(0, 0, width, height), TColor(0, 0, 0, 1), nullptr);
  if (!renderer->BeginDraw(false)) return screen;
  {
    TScoped2d scope(renderer->Begin2d());
    draw();
  }
  screen = gfx::SurfaceToImage(*TPlatformData::Instance()->Device().renderTarget);
  renderer->EndDraw(false);
  return screen;
}
