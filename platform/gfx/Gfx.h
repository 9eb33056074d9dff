// The software display layer: the DirectDraw 7 / Direct3D 7 / D3DX subset the
// display code is written against, drawn on the CPU.
//
//   GfxMachine     the simulated adapter: profile, video memory, fault
//                  injection, present targets (the window backend shows frames)
//   GfxDirectDraw  cooperative level, display modes, surfaces, device factory
//   GfxSurface     pixels in memory: lock, blit, colour fill/key, flip chain
//   GfxDevice      viewport, transforms, states, DrawPrimitive
//   GfxD3dx        texture creation/loading, orthographic projection
//   SurfacePng     PNG screenshots
//
// Everything is headless and deterministic; nothing here needs a window.
#pragma once

#include "platform/gfx/GfxD3dx.h"
#include "platform/gfx/GfxDevice.h"
#include "platform/gfx/GfxDirectDraw.h"
#include "platform/gfx/GfxMachine.h"
#include "platform/gfx/GfxSurface.h"
#include "platform/gfx/GfxTypes.h"
#include "platform/gfx/PixelFormat.h"
#include "platform/gfx/SurfacePng.h"
