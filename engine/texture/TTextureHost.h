// What textures need of the display device: the DirectDraw object and the
// device's abilities, the screen surface, and the two ways of reporting
// trouble (out of video memory, a lost surface).
//
// The display device implements it and registers itself while it exists; with
// no host, textures cannot create surfaces. Main thread only.
#pragma once

#include <memory>

#include "platform/gfx/GfxDirectDraw.h"
#include "platform/gfx/GfxSurface.h"

class TTextureHost {
 public:
  virtual ~TTextureHost() = default;

  static TTextureHost* Get() { return sCurrent; }
  static void SetCurrent(TTextureHost* host) { sCurrent = host; }

  // The DirectDraw object; null while no display is set up.
  virtual gfx::GfxDirectDraw* GetDirectDraw() = 0;
  // True while a Direct3D device exists.
  virtual bool HasDevice() = 0;
  virtual gfx::GfxDeviceCaps GetDeviceCaps() = 0;
  // Bits per pixel of the display mode (16 or 32).
  virtual int GetScreenDepth() = 0;
  // Pixel format of the back buffer.
  virtual gfx::GfxPixelFormat GetBackBufferFormat() = 0;
  // Textures of unequal sides cannot be drawn.
  virtual bool RequiresSquareTextures() const = 0;
  // The surface frames are drawn into (the back buffer as first obtained).
  virtual std::shared_ptr<gfx::GfxSurface> GetScreenSurface() = 0;
  // Inside a host page's window, where the screen is scaled by the mouse scale.
  virtual bool IsEmbedded() = 0;
  virtual float GetMouseScale() = 0;
  // A call reported DDERR_OUTOFVIDEOMEMORY.
  virtual void OnOutOfVideoMemory() = 0;
  // A surface was found lost: the device is taken as lost (throttled).
  virtual void MarkLostThrottled() = 0;

 private:
  static inline TTextureHost* sCurrent = nullptr;
};
