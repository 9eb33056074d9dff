#include "engine/render/WindowPresenter.h"

#include "platform/gfx/GfxSurface.h"
#include "platform/gfx/PixelFormat.h"
#include "platform/window/Window.h"

WindowPresenter::WindowPresenter(uintptr_t window) : mWindow(window) {
  if (mWindow) gfx::GfxMachine::Get().SetPresentTarget(mWindow, this);
}

WindowPresenter::~WindowPresenter() {
  if (mWindow && gfx::GfxMachine::Get().PresentTarget(mWindow) == this)
    gfx::GfxMachine::Get().SetPresentTarget(mWindow, nullptr);
}

void WindowPresenter::ShowFrame(const gfx::GfxSurface& surface, const gfx::GfxRect& area) {
  if (area.IsEmpty()) return;
  const int w = area.Width(), h = area.Height();
  mPixels.resize(size_t(w) * h);
  const uint32_t bpp = gfx::BytesPerPixel(surface.Format());
  for (int y = 0; y < h; ++y) {
    uint32_t* row = &mPixels[size_t(y) * w];
    gfx::ConvertRowToArgb(surface.Format(), surface.Row(uint32_t(area.top + y)) + size_t(area.left) * bpp,
                          row, size_t(w));
    for (int x = 0; x < w; ++x) row[x] &= 0xFFFFFFu;
  }
  ++mFrames;
  win::Present(mWindow, mPixels.data(), w, h, w * 4);
}
