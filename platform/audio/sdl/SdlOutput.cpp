#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/audio/Mixer.h"
#include "platform/audio/Output.h"

namespace audio {
namespace {

// The audio libraries that SDL tries in turn (ALSA among them) print each of
// their failures on standard error; a device that cannot open is the caller's
// to report, in one line. Standard error points at /dev/null meanwhile.
class QuietStandardError {
 public:
  QuietStandardError() {
    std::fflush(stderr);
    mSaved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (mSaved >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStandardError() {
    std::fflush(stderr);
    if (mSaved < 0) return;
    dup2(mSaved, STDERR_FILENO);
    close(mSaved);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int mSaved = -1;
};

class SdlOutput final : public Output {
 public:
  explicit SdlOutput(std::shared_ptr<Mixer> mixer) : mMixer(std::move(mixer)) {}

  ~SdlOutput() override {
    if (mDevice) SDL_CloseAudioDevice(mDevice);
    if (mInit) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  Result Open() {
    QuietStandardError quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return kErrNoDriver;
    mInit = true;
    SDL_AudioSpec want{};
    want.freq = kOutputRate;
    want.format = AUDIO_S16SYS;
    want.channels = kOutputChannels;
    want.samples = 1024;
    want.callback = &SdlOutput::Pull;
    want.userdata = this;
    SDL_AudioSpec have{};
    mDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!mDevice) return kErrNoDriver;
    {
      auto lock = mMixer->Acquire();
      mMixer->SetPeriod(have.samples);
    }
    SDL_PauseAudioDevice(mDevice, 0);
    return kOk;
  }

 private:
  // SDL's audio thread: one block of the mix per call.
  static void SDLCALL Pull(void* self, Uint8* stream, int len) {
    auto* out = static_cast<SdlOutput*>(self);
    auto lock = out->mMixer->Acquire();
    out->mMixer->Mix(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(len) / 4);
  }

  std::shared_ptr<Mixer> mMixer;
  SDL_AudioDeviceID mDevice = 0;
  bool mInit = false;
};

}  // namespace

std::unique_ptr<Output> OpenSdlOutput(const std::shared_ptr<Mixer>& mixer, Result* result) {
  auto out = std::make_unique<SdlOutput>(mixer);
  *result = out->Open();
  if (Failed(*result)) return nullptr;
  return out;
}

}  // namespace audio
