// The optional local score-server library: when it sits beside the program,
// score requests go to it instead of the network.
//
// It is loaded only by absolute path from the program's own folder, and each
// of its functions is looked up and checked before every call; a missing
// function makes that call fail instead of crashing.
#pragma once

#include <memory>
#include <string>

#include "platform/sys/Sys.h"

class LocalScoreServer {
 public:
  // File name of the library in the program's folder.
  static const char* const kFileName;

  // Loads the library from `folder` (the program's folder when empty) and
  // creates its server; false when absent or unusable.
  bool Load(const std::string& folder = std::string());
  ~LocalScoreServer();
  bool IsLoaded() const { return mLibrary.IsOpen(); }

  bool RequestCategoryInformation(const char* game);
  bool RequestScores(const char* game, const char* type, const char* table, const char* user);
  bool SubmitScore(const char* game, const char* type, const char* name, const char* password, const char* guid,
                   const char* version, const char* gameData, int score, const char* keyText);
  // 0 running, 1 done, anything else failed (also when the function is missing).
  int GetStatus();
  // The answer text, or null.
  const char* GetContents();

 private:
  template <typename Fn>
  Fn Find(const char* name) const {
    return reinterpret_cast<Fn>(mLibrary.Symbol(name));
  }

  sys::Library mLibrary;
  int mServer = 0;
};
