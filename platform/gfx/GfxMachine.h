// The simulated display adapter: what the display code can find out about the
// machine (desktop, modes, video memory, device capabilities), the accounting
// of video memory, per-call fault injection for tests, and the targets that
// show a presented picture on screen.
//
// One process-wide instance. Tests pick a profile with SetProfile before the
// display is set up and queue faults with InjectFault; the window backend
// registers a present target per window handle.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gfx/GfxTypes.h"

namespace gfx {

class GfxSurface;

struct GfxDisplayMode {
  int width = 0, height = 0, bitsPerPixel = 0;
};

// What the simulated machine has.
struct GfxAdapterProfile {
  int desktopWidth = 1920, desktopHeight = 1080;
  int desktopBitsPerPixel = 32;
  int desktopColors = -1;  // colours of a palettised desktop; -1 when not palettised
  std::vector<GfxDisplayMode> modes = DefaultModes();
  uint64_t videoMemoryTotal = 256ull << 20;
  int deviceCount = 1;  // DirectDraw devices the enumeration reports
  bool hardwareDevice = true;
  bool hardwareTransform = true;
  bool squareTexturesOnly = false;
  uint32_t maxTextureWidth = 2048, maxTextureHeight = 2048;
  uint32_t maxTextureAspectRatio = 0;  // 0: no limit
  bool separateTextureMemories = false;
  bool specularGouraud = true;
  std::string deviceDescription = "Vantorel software rasteriser";

  static std::vector<GfxDisplayMode> DefaultModes();
};

// Calls that can be told to fail.
enum class GfxCall : uint8_t {
  CreateDirectDraw,
  SetCooperativeLevel,
  SetDisplayMode,
  CreateSurface,
  Lock,
  Blt,
  BltFast,
  Flip,
  GetDC,
  CreateDevice,
  BeginScene,
  EndScene,
  SetViewport,
  SetTexture,
  DrawPrimitive,
  TestCooperativeLevel,
  RestoreAllSurfaces,
  Count
};

// Shows presented pictures; implemented by the window backend.
class GfxPresentTarget {
 public:
  virtual ~GfxPresentTarget() = default;
  // Called on the presenting (main) thread after a flip or a windowed
  // present: `area` of `surface` is the picture now on screen.
  virtual void ShowFrame(const GfxSurface& surface, const GfxRect& area) = 0;
};

class GfxMachine {
 public:
  static GfxMachine& Get();

  // Replaces the profile; video memory in use is kept.
  void SetProfile(const GfxAdapterProfile& profile);
  GfxAdapterProfile Profile() const;

  // The next `count` calls of `call`, after `skip` successful ones, return
  // `result`. A DDERR_SURFACELOST fault also marks the surface it hits lost.
  void InjectFault(GfxCall call, GfxResult result, int skip = 0, int count = 1);
  void ClearFaults();
  // Consumes a queued fault for `call`: S_OK when none is due.
  GfxResult TakeFault(GfxCall call);

  // Video memory accounting.
  uint64_t VideoMemoryFree() const;
  uint64_t VideoMemoryTotal() const;
  bool ReserveVideoMemory(uint64_t bytes);
  void ReleaseVideoMemory(uint64_t bytes);

  // Marks every live video-memory surface lost (what a mode switch by
  // another program does).
  void LoseAllSurfaces();
  // Restores every lost surface (their pixels are undefined afterwards).
  void RestoreAllSurfaces();
  void RegisterSurface(const std::shared_ptr<GfxSurface>& surface);

  // Present targets by window handle; null removes. The target must outlive
  // its registration.
  void SetPresentTarget(uintptr_t window, GfxPresentTarget* target);
  GfxPresentTarget* PresentTarget(uintptr_t window) const;

  // Back to the default profile with no faults and no present targets
  // (surfaces still alive keep their video memory).
  void Reset();

 private:
  GfxMachine();
  struct Fault {
    GfxCall call;
    GfxResult result;
    int skip;
    int count;
  };
  mutable std::mutex mMutex;
  GfxAdapterProfile mProfile;
  std::vector<Fault> mFaults;
  uint64_t mVideoMemoryUsed = 0;
  std::vector<std::weak_ptr<GfxSurface>> mSurfaces;
  std::vector<std::pair<uintptr_t, GfxPresentTarget*>> mTargets;
};

}  // namespace gfx
