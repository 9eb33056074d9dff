// playsound: plays one Ogg Vorbis file through the sound manager and exits
// when it has finished.
//
//   playsound FILE.ogg [--memory] [--volume=0..1]
//
// The output is SDL2 audio; VANTOREL_AUDIO=null plays silently (same timing),
// and SDL_AUDIODRIVER picks SDL's own driver (e.g. "dummy" when headless).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "engine/asset/TAssetManager.h"
#include "engine/sound/TSound.h"
#include "engine/sound/TSoundManager.h"
#include "engine/sound/TSoundStream.h"

int main(int argc, char** argv) {
  const char* path = nullptr;
  bool inMemory = false;
  float volume = 1.0f;
  bool usage = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--memory") == 0)
      inMemory = true;
    else if (std::strncmp(argv[i], "--volume=", 9) == 0)
      volume = static_cast<float>(std::atof(argv[i] + 9));
    else if (!path && argv[i][0] != '-')
      path = argv[i];
    else
      usage = true;
  }
  if (!path || usage) {
    std::fprintf(stderr, "usage: playsound FILE.ogg [--memory] [--volume=0..1]\n");
    return 2;
  }

  TAssetManager assets;
  TAssetManager::SetCurrent(&assets);
  int status = 0;
  {
    TSoundManager manager;
    TSoundManager::SetCurrent(&manager);
    if (!manager.StartThread()) std::fprintf(stderr, "playsound: no audio device, playing silently\n");
    manager.SetMasterVolume(volume);

    TSoundSpec spec;
    spec.name = TString("::") + TString(path);
    spec.inMemory = inMemory;
    std::shared_ptr<TSound> sound = TSound::Get(spec);
    std::shared_ptr<TSoundInstance> instance = sound ? sound->Play(false) : nullptr;
    if (!instance) {
      std::fprintf(stderr, "playsound: cannot play %s\n", path);
      status = 1;
    } else {
      std::printf("%s: %.2f s\n", path, sound->GetLength());
      while (instance->mStream) {
        manager.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    instance.reset();
    sound.reset();
  }
  TAssetManager::SetCurrent(nullptr);
  return status;
}
