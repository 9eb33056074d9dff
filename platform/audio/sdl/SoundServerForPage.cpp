// Where the sound library looks for its server when the game runs in a page.
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/audio/Audio.h"

namespace audio {

void NameSoundServerForPage() {
  if (getenv("PULSE_SERVER")) return;
  // The user's own server: its folder is there, so the library makes none.
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  struct stat st {};
  if (runtime && runtime[0] == '/' && stat((std::string(runtime) + "/pulse/native").c_str(), &st) == 0 &&
      S_ISSOCK(st.st_mode))
    return;
  // Else the one place left where the library would look without making a
  // folder: the system-wide server's socket.
  setenv("PULSE_SERVER", "unix:/var/run/pulse/native", 1);
}

}  // namespace audio
