// The private state of TZnHiscores, shared by its local and server halves.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "engine/core/TString.h"
#include "engine/crypto/TCipher.h"
#include "engine/net/TSimpleHttp.h"
#include "engine/scores/LocalScoreServer.h"
#include "engine/scores/ScoreTable.h"
#include "engine/xml/TXmlNode.h"

struct ScoreAccount {
  TString player;  // local player name
  TString name;    // user name on the score server
  TString pass;    // the password, in memory only in the clear
};

struct ServerTable {
  TString table;  // identifier as the server names it
  TString name;   // display name
};

struct TZnHiscoresData {
  // Request kinds.
  static constexpr int kSubmit = 0;
  static constexpr int kScores = 1;
  static constexpr int kTables = 2;
  // Largest answer taken from the server or the local library.
  static constexpr size_t kMaxAnswerBytes = 1u << 20;

  TString gameName, keyText, language = "en", version, playerName, scoreType;

  int requestKind = -1;
  std::unique_ptr<TSimpleHttp> http = std::make_unique<TSimpleHttp>();
  std::vector<ServerTable> serverTables;
  TString serverAddress;
  TString userMessage;
  bool answerUnreadable = false;  // the last answer read was no protocol document
  TString lastAnswer;
  TString accountUser;  // user name sent with score requests

  ScoreTable serverScores;
  int ownServerIndex = -1;

  std::map<TString, ScoreTable> localTables;
  std::map<TString, ScoreAccount> accounts;

  bool languageFixed = false;
  TString defaultError;
  TCipher cipher;
  bool saveEnabled = false;

  LocalScoreServer library;
  bool libraryRequestFailed = false;

  ScoreTable* CurrentTable() {
    const auto it = localTables.find(scoreType);
    return it == localTables.end() ? nullptr : &it->second;
  }
  const ScoreTable* CurrentTable() const {
    const auto it = localTables.find(scoreType);
    return it == localTables.end() ? nullptr : &it->second;
  }
};

// Copies `text` into a caller's buffer, cut to fit and always terminated.
void CopyOut(const TString& text, char* buffer, int size);

// The value of a node's first attribute of that name; empty when absent.
inline TString Attr(TXmlNode* node, const char* name) {
  TString value;
  node->GetAttribute(value, name);
  return value;
}
