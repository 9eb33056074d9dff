// A preference file that asks the game program for its window rather than the
// full screen (the stored "fullscreen" 0), as a player who chose the window
// leaves it: tests that drive the program in a virtual display write it first.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/files/LogicalNames.h"
#include "engine/prefs/TPrefs.h"
#include "engine/services/Settings.h"
#include "game/frontend/profiles/ProfileManager.h"

// `userFolder` is the program's per-user folder ($XDG_DATA_HOME/Orvane/Vantorel);
// the store is keyed with the game's data key and the installation named after
// the program's folder, as the program reads it. `more` are further
// installation-wide keys to store with it.
inline void WriteWindowedPreference(const std::filesystem::path& userFolder,
                                    const std::filesystem::path& program,
                                    const std::vector<std::pair<std::string, int>>& more = {}) {
  std::filesystem::create_directories(userFolder);
  ClearNameMap();  // no name of an earlier folder stays resolved
  SetFileFolders(userFolder.c_str(), (userFolder / "common").c_str(), userFolder.c_str());
  SetConfig("encryptionkey", kDefaultDataKey);
  SetConfig("installkey", (program.parent_path().string() + "/").c_str());
  TPrefs prefs(true);
  prefs.SetInt(-1, "fullscreen", 0, true);
  for (const auto& [key, value] : more) prefs.SetInt(-1, key.c_str(), value, true);
}
