// Frames and device loss: opening and closing frames, recovery of a lost
// device with the asset passes around it, and the switch to the low-memory
// mode when video memory runs out.
#include <cstdlib>
#include <string>

#include "engine/asset/TAssetManager.h"
#include "engine/core/EngineTime.h"
#include "engine/core/Log.h"
#include "engine/display/TDXContext.h"
#include "engine/display/TDisplayHost.h"
#include "engine/display/TPlatformData.h"
#include "engine/files/TFile.h"
#include "engine/render/WindowPresenter.h"
#include "engine/xml/TXmlNode.h"

using namespace gfx;

namespace {

// With kRestoreWaitMs this bounds the waiting in Restore to 5 * 500 ms, 2.5 seconds on the calling
// thread.
constexpr int kRestoreAttempts = 5;
constexpr uint32_t kRestoreWaitMs = 500;
constexpr uint32_t kInactiveWaitMs = 200;
// Number of frames that must have been opened before Restore tries to revive the surfaces in place
// instead of building a new display.
constexpr int kWorkingFrames = 3;
const char* const kSettingsFile = "common:display.xml";

// Main thread only: a restore started from BeginDraw does not start another.
bool gRestoringFromBeginDraw = false;

}  // namespace

// More than a query: a negative answer also marks the device as lost and stamps the time, so
// BeginDraw refuses frames until a restore or a new display clears the mark.
bool TPlatformData::IsDeviceReady() {
  TPlatformDevice& d = *mDevice;
  if (!d.lost && d.mDirectDraw && d.device) return true;
  StampLoss();
  return false;
}

bool TPlatformData::BeginDraw(bool copyFront) {
  TPlatformDevice& d = *mDevice;
  if (!d.device || d.lost) return false;
  if (!DisplayHost().isActive()) {
    // The pause keeps a frame loop from spinning at full speed while the program is inactive.
    DisplayHost().sleep(kInactiveWaitMs);
    return false;
  }
  if (copyFront) d.context->PrepareBackBuffer();
  GfxResult r = d.device->BeginScene();
  if (r == DDERR_SURFACELOST) {
    LogMessage("TRenderer::BeginDraw: DDERR_SURFACELOST on BeginScene");
    // Restore can run engine tasks through RestoreAssets, and a frame begun from there must not
    // start a second restore inside the first.
    if (gRestoringFromBeginDraw) return false;
    gRestoringFromBeginDraw = true;
    Restore();
    gRestoringFromBeginDraw = false;
    if (d.lost || !d.device) {
      d.sceneOpen = false;
      return false;
    }
    // The scene is tried just once more after the restore. A second failure marks the device as
    // lost instead of looping.
    r = d.device->BeginScene();
    if (Failed(r)) {
      StampLoss();
      d.sceneOpen = false;
      return false;
    }
  } else if (Failed(r)) {
    Check(r);
    d.sceneOpen = false;
    return false;
  }
  ++d.frameCount;
  GfxViewport whole;
  whole.x = 0;
  whole.y = 0;
  whole.width = uint32_t(d.targetRect.right - d.targetRect.left);
  whole.height = uint32_t(d.targetRect.bottom - d.targetRect.top);
  // The depth buffer is cleared with the viewport set to the whole target; ApplyViewport then
  // brings back the display's own viewport.
  Check(d.device->SetViewport(whole));
  d.context->ClearZBuffer();
  ApplyViewport();
  d.sceneOpen = true;
  return true;
}

void TPlatformData::EndDraw(bool present) {
  TPlatformDevice& d = *mDevice;
  if (!d.device || !d.sceneOpen) return;
  // Cleared before EndScene, so the frame counts as closed on every path below, including the
  // failing ones.
  d.sceneOpen = false;
  GfxResult r = d.device->EndScene();
  if (r == D3DERR_SCENE_NOT_IN_SCENE) {
    StampLoss();
    return;
  }
  if (present && !DisplayHost().drawingSuspended() && Succeeded(r)) r = d.context->Present();
  if (Succeeded(r)) return;
  // A lost surface is an expected event and goes to Restore without a log line here; other errors
  // are reported first and then take the same path.
  if (r != DDERR_SURFACELOST) {
    Check(r);
    LogMessage("TPlatform::EndDraw: Unexpected error (see above) on UpdateFrame or EndScene");
  }
  Restore();
}

void TPlatformData::ShowPendingFrame() {
  mDevice->context->ShowPendingFrame();
}

void TPlatformData::RepaintWindow() {
  if (!mDevice || !mDevice->context) return;
  if (WindowPresenter* presenter = mDevice->context->Display().GetPresenter()) presenter->ShowAgain();
}

void TPlatformData::Restore() {
  TPlatformDevice& d = *mDevice;
  TDisplayHost& host = DisplayHost();
  // SetDisplay sets targetRect with its corner at 0,0, so right and bottom are the width and
  // height.
  const int width = d.targetRect.right, height = d.targetRect.bottom;
  const bool full = d.fullScreen;
  // The assets are released before any branch is chosen. They come back through RestoreAssets,
  // either below or at the end of a successful SetDisplay, and stay released on the early returns.
  if (TAssetManager* assets = TAssetManager::Get()) assets->ReleaseAll();
  if (!d.mDirectDraw || d.reconfigure) {
    LogMessage("TPlatformData::Restore: mDirectDraw NULL. Calling SetDisplay()");
    SetDisplay(width, height, full, true, true, false);
    return;
  }
  GfxResult r = d.mDirectDraw->TestCooperativeLevel();
  if (Failed(r)) {
    if (!host.isActive()) return;
    // Another program may hold the display for a while; a regained
    // exclusive mode or a changed mode needs a new display.
    bool regained = false;
    for (int attempt = 1; attempt <= kRestoreAttempts && !regained; ++attempt) {
      host.sleep(kRestoreWaitMs);
      if (r == DDERR_EXCLUSIVEMODEALREADYSET) return;
      if (r == DDERR_NOEXCLUSIVEMODE)
        r = d.mDirectDraw->SetCooperativeLevel(d.window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
      regained = Succeeded(r) && attempt < kRestoreAttempts;
    }
    if (!regained && r != DDERR_WRONGMODE) return;
    LogMessage("Restore: Test Cooperative level failed. Calling SetDisplay");
    SetDisplay(width, height, full, true, false, false);
    return;
  }
  // A device that has opened 3 frames is taken as working, so its surfaces are restored in place.
  // Resetting the count means that another loss within the next 3 frames leads to a full
  // SetDisplay instead of repeating this shortcut.
  if (d.frameCount >= kWorkingFrames) {
    d.frameCount = 0;
    // Must come before RestoreAssets, which asks IsDeviceReady and would give up while the mark is
    // set.
    d.lost = false;
    r = d.context->RestoreAllSurfaces();
    if (Succeeded(r)) {
      RestoreAssets();
      host.requestRedraw();
      return;
    }
    if (r == DDERR_WRONGMODE)
      LogMessage("Restore: RestoreAllSurfaces resulted in DDERR_WRONGMODE. Calling SetDisplay.");
    else
      LogMessage("RestoreAllSurfaces failed!\n");
    SetDisplay(width, height, full, true, false, false);
    return;
  }
  // SetDisplay is called with force below and would go ahead even for an inactive program, so that
  // case is stopped here.
  if (!host.isActive()) {
    StampLoss();
    return;
  }
  LogMessage("TPlatformData::Restore: Working count too small (%d). Calling SetDisplay()", d.frameCount);
  SetDisplay(width, height, full, true, false, false);
}

void TPlatformData::RestoreAssets() {
  if (!IsDeviceReady()) {
    LogMessage("RestoreAssets: DX broken");
    return;
  }
  if (TAssetManager* assets = TAssetManager::Get()) assets->RestoreAll();
  DisplayHost().runEngineTasks();
  DisplayHost().requestRedraw();
}

void TPlatformData::HandleOutOfVideoMemory() {
  TPlatformDevice& d = *mDevice;
  // The flag set below also makes later calls return here, so the switch and the file write happen
  // once.
  if (d.lowMemoryVideo || !d.mDirectDraw) return;
  LogMessage("OutOfVideoMemory triggered!");
  d.lowMemoryVideo = true;
  // Nothing is rebuilt at this point. The flag sends the next Restore to SetDisplay, which shows
  // the notice and creates a 16-bit display.
  d.reconfigure = true;
  StampLoss();
  static const char kText[] = "<Settings LowMemoryVideo=\"1\"/>\n";
  // The size leaves out the terminating zero, so the file holds only the text.
  FileReplace(kSettingsFile, kText, sizeof kText - 1);
}

// The settings file holds one element `Settings`; anything else in it is
// ignored, and a file that cannot be read leaves the setting off.
void TPlatformData::ReadDisplaySettings() {
  TXmlNode document;
  document.LoadFile(kSettingsFile);
  const TXmlNode* settings = document.FindChild("Settings");
  if (!settings) return;
  TString value;
  settings->GetAttribute(value, "LowMemoryVideo");
  mDevice->lowMemoryVideo = value.ToInt() != 0;
  if (mDevice->lowMemoryVideo) LogMessage("Low memory video card setting enabled!");
}
