// Unpacking the game's cabinet for one launch: the cabinet is checked whole, then
// every entry goes into a new private folder, and the program gets its run bit.
// A cabinet that fails anywhere leaves nothing behind.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

#include "hostcontrol/Diagnostics.h"
#include "hostcontrol/GameSource.h"

namespace vctl {

// Unpacks the cabinet `data` into a new folder in `root` (empty: the first usable
// of ChooseUnpackRoot). Stops, leaving nothing, soon after `cancel` is set.
bool UnpackCabinet(const void* data, size_t size, const std::string& root, GameFiles* files,
                   const std::atomic<bool>& cancel, Diagnostics* diagnostics);

// For tests: called with each block of the game's program as it leaves the cabinet.
extern void (*gProgramBlockHook)();

}  // namespace vctl
