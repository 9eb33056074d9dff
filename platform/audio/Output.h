// The contract between a device and the backend that plays its mix.
#pragma once

#include <memory>

#include "platform/audio/Audio.h"

namespace audio {

class Mixer;

// A running output. It pulls from the mixer on its own thread from
// construction to destruction; the destructor returns only once no pull is
// running any more.
class Output {
 public:
  virtual ~Output() = default;
};

// SDL2 audio at 44,100 Hz, 16-bit stereo. Sets the mixer's period to the
// block size SDL grants. Null with *result set when no audio device opens.
std::unique_ptr<Output> OpenSdlOutput(const std::shared_ptr<Mixer>& mixer, Result* result);

}  // namespace audio
