// gfxdemo [--out FILE] [--frames N]
// Renders the benchmark scene with the software rasteriser. With --out the
// frame is written as a PNG; otherwise, when a display is available, it is
// shown in a window until the window is closed. Without a display and
// without --out there is nothing to show, which is reported before rendering.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/common/ToolFile.h"
#include "tools/gfxdemo/DemoScene.h"

#if defined(GFXDEMO_WITH_SDL)
#include <SDL.h>
#endif

namespace {

const char kUsage[] =
    "usage: gfxdemo [--out FILE.png] [--frames N]\n"
    "Renders the rasteriser benchmark scene N times (1 to 100000, default 1) and prints the time\n"
    "per frame; writes the frame to FILE.png, or shows it in a window until it is closed.\n";

// Starts SDL's video on a display that shows something; false with the reason
// printed when there is none.
bool OpenDisplay() {
#if defined(GFXDEMO_WITH_SDL)
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!x || !*x) && (!wayland || !*wayland)) {
    std::fprintf(stderr, "gfxdemo: no display to show the frame on (DISPLAY is not set); use --out FILE.png\n");
    return false;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "gfxdemo: no display (%s); use --out FILE.png\n", SDL_GetError());
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0)) {
    std::fprintf(stderr, "gfxdemo: the video driver \"%s\" shows nothing; use --out FILE.png\n", driver);
    SDL_Quit();
    return false;
  }
  return true;
#else
  std::fprintf(stderr, "gfxdemo: built without SDL2; use --out FILE.png\n");
  return false;
#endif
}

int Show(const DemoScene& scene) {
#if defined(GFXDEMO_WITH_SDL)
  SDL_Window* window = SDL_CreateWindow("gfxdemo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        DemoScene::kWidth, DemoScene::kHeight, 0);
  SDL_Surface* screen = window ? SDL_GetWindowSurface(window) : nullptr;
  if (!screen) {
    std::fprintf(stderr, "gfxdemo: cannot open a window (%s)\n", SDL_GetError());
    SDL_Quit();
    return 1;
  }
  const gfx::ArgbImage image = gfx::SurfaceToImage(scene.Target());
  SDL_Surface* frame =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(image.pixels.data()), image.width,
                                         image.height, 32, image.width * 4, SDL_PIXELFORMAT_ARGB8888);
  SDL_SetSurfaceBlendMode(frame, SDL_BLENDMODE_NONE);
  bool running = true;
  while (running) {
    SDL_Event e;
    while (SDL_PollEvent(&e))
      if (e.type == SDL_QUIT || (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE)) running = false;
    SDL_BlitSurface(frame, nullptr, screen, nullptr);
    SDL_UpdateWindowSurface(window);
    SDL_Delay(16);
  }
  SDL_FreeSurface(frame);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
#else
  (void)scene;
  return 1;
#endif
}


int Usage(std::FILE* to, int code) {
  std::fputs(kUsage, to);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out;
  int frames = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (tool::IsHelp(argv[i])) return Usage(stdout, 0);
    if ((arg == "--out" && i + 1 < argc) || arg.rfind("--out=", 0) == 0) {
      out = arg == "--out" ? argv[++i] : arg.substr(6);
      if (out.empty()) return Usage(stderr, 2);
    } else if (arg == "--frames" && i + 1 < argc) {
      const char* text = argv[++i];
      char* end = nullptr;
      const long n = std::strtol(text, &end, 10);
      if (end == text || *end || n < 1 || n > 100000) {
        std::fprintf(stderr, "gfxdemo: --frames takes a number from 1 to 100000, not '%s'\n", text);
        return Usage(stderr, 2);
      }
      frames = static_cast<int>(n);
    } else {
      return Usage(stderr, 2);
    }
  }
  if (out.empty() && !OpenDisplay()) return 1;
  DemoScene scene;
  if (!scene.Create()) {
    std::fprintf(stderr, "gfxdemo: cannot set up the scene\n");
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) scene.Render();
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("gfxdemo: %d frame(s), %.3f ms per frame\n", frames, ms / frames);
  if (!out.empty()) {
    // The picture as the window shows it: the blended alpha left in the
    // target is no part of it.
    gfx::ArgbImage picture = gfx::SurfaceToImage(scene.Target());
    for (uint32_t& pixel : picture.pixels) pixel |= 0xFF000000u;
    if (!gfx::WritePng(out, picture)) {
      std::fprintf(stderr, "gfxdemo: cannot write %s\n", out.c_str());
      return 1;
    }
    return 0;
  }
  return Show(scene);
}
