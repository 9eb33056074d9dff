// playsound: plays one Ogg Vorbis file through the sound manager and exits
// when it has finished.
//
//   playsound FILE.ogg [--memory] [--volume=0..1]
//
// The output is SDL2 audio; VANTOREL_AUDIO=null plays silently (same timing),
// and SDL_AUDIODRIVER picks SDL's own driver (e.g. "dummy" when headless).
// The file is checked before it is played, so each failure says why: no
// such file, not Ogg Vorbis, a damaged stream, or no output device.
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "engine/asset/TAssetManager.h"
#include "engine/sound/TSound.h"
#include "engine/sound/TSoundManager.h"
#include "engine/sound/TSoundStream.h"
#include "tools/common/ToolFile.h"

namespace {

const char kUsage[] =
    "usage: playsound FILE.ogg [--memory] [--volume=0..1]\n"
    "Plays an Ogg Vorbis file (streamed, or decoded into memory with --memory) at the\n"
    "given master volume (default 1). VANTOREL_AUDIO=null plays silently.\n";

// What the output keeps playing after the last sample was handed over.
constexpr auto kOutputTail = std::chrono::milliseconds(60);

struct Memory {
  const std::string* bytes;
  size_t at = 0;
};

size_t ReadMemory(void* out, size_t size, size_t count, void* source) {
  auto* m = static_cast<Memory*>(source);
  const size_t n = std::min(size * count, m->bytes->size() - m->at) / (size ? size : 1);
  std::memcpy(out, m->bytes->data() + m->at, n * size);
  m->at += n * size;
  return n;
}

int SeekMemory(void* source, ogg_int64_t offset, int whence) {
  auto* m = static_cast<Memory*>(source);
  const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(m->at) : int64_t(m->bytes->size());
  const int64_t to = base + offset;
  if (to < 0 || to > int64_t(m->bytes->size())) return -1;
  m->at = size_t(to);
  return 0;
}

long TellMemory(void* source) { return long(static_cast<Memory*>(source)->at); }

// Decodes the whole file once. Empty when it plays, else why it cannot.
std::string CheckOggVorbis(const std::string& bytes) {
  Memory memory{&bytes};
  const ov_callbacks callbacks{ReadMemory, SeekMemory, nullptr, TellMemory};
  OggVorbis_File file;
  const int opened = ov_open_callbacks(&memory, &file, nullptr, 0, callbacks);
  if (opened == OV_ENOTVORBIS || opened == OV_EBADHEADER || opened == OV_ENOTAUDIO || (opened && bytes.size() < 64))
    return "not an Ogg Vorbis file";
  if (opened) return "damaged Ogg Vorbis stream";
  std::string reason;
  char pcm[8192];
  int section = 0;
  for (;;) {
    const long n = ov_read(&file, pcm, sizeof pcm, 0, 2, 1, &section);
    if (n == 0) break;
    if (n < 0) {
      reason = "damaged Ogg Vorbis stream";
      break;
    }
  }
  ov_clear(&file);
  return reason;
}

bool ParseVolume(const char* text, float* volume) {
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (end == text || *end || !std::isfinite(v) || v < 0 || v > 1) return false;
  *volume = static_cast<float>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = nullptr;
  bool inMemory = false;
  float volume = 1.0f;
  for (int i = 1; i < argc; ++i) {
    if (tool::IsHelp(argv[i])) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--memory") == 0) {
      inMemory = true;
    } else if (std::strncmp(argv[i], "--volume=", 9) == 0) {
      if (!ParseVolume(argv[i] + 9, &volume)) {
        std::fprintf(stderr, "playsound: --volume takes a number from 0 to 1, not '%s'\n%s", argv[i] + 9, kUsage);
        return 2;
      }
    } else if (!path && argv[i][0] != '-') {
      path = argv[i];
    } else {
      std::fputs(kUsage, stderr);
      return 2;
    }
  }
  if (!path) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string bytes, error;
  if (!tool::ReadFile(path, &bytes, &error)) {
    std::fprintf(stderr, "playsound: %s\n", error.c_str());
    return 1;
  }
  error = CheckOggVorbis(bytes);
  if (!error.empty()) {
    std::fprintf(stderr, "playsound: %s: %s\n", path, error.c_str());
    return 1;
  }

  TAssetManager assets;
  TAssetManager::SetCurrent(&assets);
  int status = 0;
  {
    TSoundManager manager;
    TSoundManager::SetCurrent(&manager);
    if (!manager.StartThread()) {
      std::fprintf(stderr, "playsound: no output device (VANTOREL_AUDIO=null plays silently)\n");
      status = 1;
    } else {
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
        const double length = sound->GetLength();
        std::printf("%s: %.2f s\n", path, length);
        std::fflush(stdout);
        // The sound has ended when its length has played out; the manager
        // notices a finished stream only on its next service pass.
        const auto end = std::chrono::steady_clock::now() +
                         std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                             std::chrono::duration<double>(length)) +
                         kOutputTail;
        while (instance->mStream && std::chrono::steady_clock::now() < end) {
          manager.Update();
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (instance->mStream) sound->StopAll();
      }
      instance.reset();
      sound.reset();
    }
  }
  TAssetManager::SetCurrent(nullptr);
  return status;
}
