// The pictures of the settings dialog (dialog/dialog.lua), drawn here so the
// dialog tests need no picture files: button looks, radio and check boxes,
// and a photo-like gradient.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/gfx/SurfacePng.h"

namespace dialogart {

// A box of one colour with a border of another and, when `mark` is not 0, a
// square of that colour in its middle.
inline gfx::ArgbImage Box(int w, int h, uint32_t fill, uint32_t border, uint32_t mark = 0) {
  gfx::ArgbImage image;
  image.width = w;
  image.height = h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t c = fill;
      if (x < 2 || y < 2 || x >= w - 2 || y >= h - 2) c = border;
      if (mark && x >= w / 3 && x < w - w / 3 && y >= h / 3 && y < h - h / 3) c = mark;
      image.pixels.push_back(0xFF000000u | c);
    }
  return image;
}

inline gfx::ArgbImage Gradient(int w, int h) {
  gfx::ArgbImage image;
  image.width = w;
  image.height = h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      image.pixels.push_back(0xFF000000u | uint32_t(x * 255 / (w - 1)) << 16 | uint32_t(y * 255 / (h - 1)) << 8 |
                             uint32_t((x + y) * 255 / (w + h - 2)));
  return image;
}

// Writes every picture of the dialog into `folder`; false when one cannot be written.
inline bool WriteDialogArt(const std::filesystem::path& folder) {
  const struct {
    const char* name;
    gfx::ArgbImage image;
  } pictures[] = {
      {"radio_off.png", Box(24, 24, 0x202020, 0xA0A0A0)},
      {"radio_on.png", Box(24, 24, 0x202020, 0xA0A0A0, 0x40E040)},
      {"radio_offhover.png", Box(24, 24, 0x404040, 0xFFFFFF)},
      {"radio_onhover.png", Box(24, 24, 0x404040, 0xFFFFFF, 0x80FF80)},
      {"check_off.png", Box(24, 24, 0x202020, 0xA0A0A0)},
      {"check_on.png", Box(24, 24, 0x202020, 0xA0A0A0, 0xE0C040)},
      {"check_offhover.png", Box(24, 24, 0x404040, 0xFFFFFF)},
      {"check_onhover.png", Box(24, 24, 0x404040, 0xFFFFFF, 0xFFE080)},
      {"ok_normal.png", Box(120, 40, 0x305080, 0x90B0E0)},
      {"ok_pressed.png", Box(120, 40, 0x203050, 0x90B0E0)},
      {"ok_hover.png", Box(120, 40, 0x4070B0, 0xFFFFFF)},
      {"help_normal.png", Box(24, 24, 0x803030, 0xE09090)},
      {"help_pressed.png", Box(24, 24, 0x502020, 0xE09090)},
      {"help_hover.png", Box(24, 24, 0xB04040, 0xFFFFFF)},
      {"photo.png", Gradient(64, 48)},
      {"background.png", Box(800, 600, 0x182028, 0x506070)},
  };
  for (const auto& p : pictures)
    if (!gfx::WritePng((folder / p.name).string(), p.image)) return false;
  return true;
}

}  // namespace dialogart
