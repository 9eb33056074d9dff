// A score server for tests: speaks the score protocol (tables, get, submit with
// the enciphered score document) over the test HTTP server on 127.0.0.1.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "TestHttpServer.h"

class ScoreProtocolServer {
 public:
  // How the next answers misbehave.
  enum class Mode { kNormal, kMessage, kProtocolError, kMalformed, kOversized, kDeep, kStall, kMedals };

  struct Row {
    std::string name, guid, data;
    int score = 0;
  };

  // `keyText` keys the cipher that opens submitted score documents.
  explicit ScoreProtocolServer(const std::string& keyText);

  std::string Url() const { return mHttp.Url("/hiscore"); }
  void SetMode(Mode mode);
  // Every next answer is this body, whatever was asked (until SetMode).
  void SetRawAnswer(const std::string& body);
  void AddAccount(const std::string& user, const std::string& password);
  void AddRow(const std::string& type, const Row& row);

  // The last deciphered score document's attributes, and every request seen.
  std::map<std::string, std::string> LastSubmitted() const;
  std::vector<HttpRequestSeen> Requests() const { return mHttp.Requests(); }

 private:
  HttpReply Answer(const HttpRequestSeen& req);
  // With the lock held.
  void InsertRow(const std::string& type, const Row& row);
  std::string Submit(const std::map<std::string, std::string>& fields);

  std::string mKeyText;
  mutable std::mutex mLock;
  Mode mMode = Mode::kNormal;
  std::string mRawAnswer;
  bool mRaw = false;
  std::map<std::string, std::string> mAccounts;
  std::map<std::string, std::vector<Row>> mRows;
  std::map<std::string, std::string> mLastSubmitted;
  TestHttpServer mHttp;  // last: its thread uses the members above
};
