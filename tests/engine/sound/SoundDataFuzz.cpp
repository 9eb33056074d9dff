// Any bytes as a sound file: loading (decoded at load, or kept as a decoder
// over memory or the file) and looping reads must end without faults.
#include <cstdint>
#include <vector>

#include "engine/files/TFile.h"
#include "engine/sound/TSound.h"
#include "engine/sound/TStreamSpooler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint8_t kNothing = 0;
  RegisterMemoryFile("fuzz/sound.ogg", size ? data : &kNothing, size);
  std::vector<uint8_t> out(16384);
  for (bool inMemory : {true, false}) {
    std::shared_ptr<TSound> sound = TSound::Get({"fuzz/sound.ogg", inMemory, 0});
    if (!sound) continue;
    TMemSpooler spooler(sound->GetData());
    for (int i = 0; i < 8; ++i) {
      TReadRequest request{int32_t(out.size()), out.data(), 0, true};
      if (!spooler.Read(request)) break;
    }
  }
  RegisterMemoryFile("fuzz/sound.ogg", nullptr, 0);
  return 0;
}
