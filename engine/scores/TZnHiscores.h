// TZnHiscores: the game's high-score store.
//
// Local score tables (one per score type), the player's remembered score-server
// accounts, and the client of the score server. Local tables and accounts live
// in the enciphered file "user:hiscore.dat"; remembered passwords in it are
// sealed with the user's secret box. Server requests run on the HTTP client's
// worker thread (or inside the optional local server library) and are polled
// once per frame with PollServer. Main thread only.
#pragma once

#include <memory>

#include "engine/core/TString.h"

struct TZnHiscoresData;

class TZnHiscores {
 public:
  // SetUserField kinds.
  static constexpr int kLanguage = 0;
  static constexpr int kPlayerName = 1;
  static constexpr int kScoreType = 2;

  // PollServer results.
  static constexpr int kPollDone = 0;
  static constexpr int kPollRunning = 1;
  static constexpr int kPollFailed = 2;

  explicit TZnHiscores(bool saveEnabled);
  ~TZnHiscores();
  TZnHiscores(const TZnHiscores&) = delete;
  TZnHiscores& operator=(const TZnHiscores&) = delete;

  void SetUserField(int kind, const char* text);
  void AddScore(int score, bool onePerPlayer, const char* gameData, const char* serverData);
  int GetScoreCount(bool local) const;
  // One row of the local table of the score type or of the last server list.
  // Every output may be null; texts are cut to their buffer and terminated.
  bool GetScore(bool local, int index, int* rank, char* name, unsigned nameSize, unsigned char* flag, int* score,
                char* gameData, int gameDataSize) const;
  // Source 0: the player's first unsubmitted local row; 1: the player's row on the server.
  bool FindPlayerScore(int source, int* score, int* rank, char* gameData, int size) const;
  bool FindPlayerLocal(int* score, int* rank, char* gameData, int size) const;
  bool GetStoredAccount(TString* name, TString* password) const;

  // The score server.
  void RequestTables();
  int GetTableCount() const;
  bool GetTableName(int index, char* buffer, int size) const;
  void RequestScores(int tableIndex);
  bool SubmitScore(const char* name, const char* password, bool remember);
  int PollServer(char* errorBuffer, int size, bool* hasScore);
  // Request kinds of ReadAnswer.
  static constexpr int kAnswerToSubmit = 0, kAnswerToScores = 1, kAnswerToTables = 2;
  // Reads a server answer to a request of that kind as PollServer does with
  // the one it polled (the fuzz target feeds answers here); same results.
  int ReadAnswer(int kind, const char* contents, char* errorBuffer, int size, bool* hasScore);
  bool FindPlayerServer(int* score, int* rank, char* gameData, int size) const;
  // True when the last failed poll had an answer that could not be read (not
  // the protocol's document, or one missing its list) and no message from the
  // server: the error text is then the no-connection one, which is not what
  // happened, and a caller can say so.
  bool LastAnswerUnreadable() const;

  // The address requests go to (the setting or "hiscoreserver.txt").
  const TString& GetServerAddress() const;

  // Reads a whole "hiscore.dat" image into the store as LoadLocal does with
  // the file; false when it is short or its checksum does not match.
  bool LoadLocalBytes(const char* data, size_t size);

 private:
  void LoadLocal();
  void SaveLocal();
  void LoadLanguage();
  void ReadServerFile();

  std::unique_ptr<TZnHiscoresData> mData;
};
