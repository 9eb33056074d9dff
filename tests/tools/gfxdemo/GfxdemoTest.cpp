// gfxdemo --out writes the scene as the window shows it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/gfx/SurfacePng.h"

namespace {

TEST(Gfxdemo, OutWritesAnOpaquePicture) {
  // The process id keeps test runs at the same time from sharing one file.
  const std::string png =
      (std::filesystem::temp_directory_path() / ("gfxdemo-" + std::to_string(getpid()) + ".png")).string();
  const std::string command = std::string(GFXDEMO_PATH) + " --out " + png + " > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  gfx::ArgbImage image;
  ASSERT_TRUE(gfx::ReadPng(png, image));
  std::filesystem::remove(png);
  ASSERT_EQ(image.width, 800);
  ASSERT_EQ(image.height, 600);
  size_t translucent = 0, distinct = 0;
  uint32_t last = 0;
  for (uint32_t pixel : image.pixels) {
    translucent += (pixel >> 24) != 0xFF;
    // Counts changes from one pixel to the next, not different colours. An opaque flat fill scores
    // 1, for its first pixel against the starting 0, far below the 10000 asked of these 480000
    // pixels.
    distinct += pixel != last;
    last = pixel;
  }
  EXPECT_EQ(translucent, 0u);
  EXPECT_GT(distinct, 10000u) << "the scene is there, not a flat fill";
}

}  // namespace
