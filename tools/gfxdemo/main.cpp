// gfxdemo [--out FILE] [--frames N]
// Renders the benchmark scene with the software rasteriser. With --out the
// frame is written as a PNG; otherwise, when a display is available, it is
// shown in a window until the window is closed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/gfxdemo/DemoScene.h"

#if defined(GFXDEMO_WITH_SDL)
#include <SDL.h>
#endif

namespace {

int Show(const DemoScene& scene) {
#if defined(GFXDEMO_WITH_SDL)
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "gfxdemo: no display (%s); use --out FILE\n", SDL_GetError());
    return 1;
  }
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
  std::fprintf(stderr, "gfxdemo: built without SDL2; use --out FILE\n");
  return 1;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  std::string out;
  int frames = 1;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--out") && i + 1 < argc) {
      out = argv[++i];
    } else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) {
      frames = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: gfxdemo [--out FILE] [--frames N]\n");
      return 2;
    }
  }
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
    if (!gfx::WritePng(out, gfx::SurfaceToImage(scene.Target()))) {
      std::fprintf(stderr, "gfxdemo: cannot write %s\n", out.c_str());
      return 1;
    }
    return 0;
  }
  return Show(scene);
}
