// Where the game's files come from for one launch. Each build of the library links
// exactly one source: the shipped one unpacks the game it carries.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "hostcontrol/Diagnostics.h"

namespace vctl {

class OwnerLock;

struct GameFiles {
  std::string folder;   // absolute: the game's working folder
  std::string program;  // absolute path of the program inside it
  // Held while the folder is in use: a later control leaves the folder alone.
  std::shared_ptr<OwnerLock> ownerLock;
};

class GameSource {
 public:
  virtual ~GameSource() = default;
  // Makes the game's files ready. Runs on the launch thread; gives up (false) soon
  // after `cancel` is set. On false nothing of the launch is left behind.
  virtual bool Prepare(GameFiles* files, const std::atomic<bool>& cancel, Diagnostics* diagnostics) = 0;
  // Removes what Prepare made, once the game has ended.
  virtual void Discard(const GameFiles& files, Diagnostics* diagnostics) = 0;
};

// Defined by the library's build.
std::unique_ptr<GameSource> MakeGameSource();

}  // namespace vctl
