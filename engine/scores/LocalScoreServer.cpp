/*
 * Forwards score requests to a library opened at run time, through C functions looked up by name.
 * Load opens it and keeps the handle that its create function returns, and the request, status and
 * contents calls pass that handle back as their first argument. A request method returns only
 * whether its function was found; how the request went has to be read with GetStatus and then
 * GetContents.
 */
#include "engine/scores/LocalScoreServer.h"

#include "engine/core/Log.h"

const char* const LocalScoreServer::kFileName = "vurizezid_irar.so";

namespace {
using CreateFn = int (*)();
using CategoryFn = int (*)(int, const char*);
using ScoresFn = int (*)(int, const char*, const char*, const char*, const char*);
using SubmitFn = void (*)(int, const char*, const char*, const char*, const char*, const char*, const char*,
                          const char*, int, const char*);
using StatusFn = int (*)(int);
using ContentsFn = const char* (*)(int);
using FreeFn = void (*)(int);
}  // namespace

bool LocalScoreServer::Load(const std::string& folder) {
  if (!mLibrary.Open(kFileName, folder)) return false;
  const auto create = Find<CreateFn>("HiscoreServer_CreateLocalServer");
  if (!create) {
    LogMessage("HiScores: local score server library has no HiscoreServer_CreateLocalServer\n");
    return true;
  }
  mServer = create();
  return true;
}

// The handle is given back in the body because mLibrary is destroyed only after it, so the
// looked-up function is still mapped.
LocalScoreServer::~LocalScoreServer() {
  if (mServer != 0)
    if (const auto release = Find<FreeFn>("HiscoreServer_FreeLocalServer")) release(mServer);
}

bool LocalScoreServer::RequestCategoryInformation(const char* game) {
  const auto fn = Find<CategoryFn>("HiscoreServer_RequestCategoryInformation");
  if (fn) fn(mServer, game);
  return fn != nullptr;
}

bool LocalScoreServer::RequestScores(const char* game, const char* type, const char* table, const char* user) {
  const auto fn = Find<ScoresFn>("HiscoreServer_RequestScores");
  if (fn) fn(mServer, game, type, table, user);
  return fn != nullptr;
}

bool LocalScoreServer::SubmitScore(const char* game, const char* type, const char* name, const char* password,
                                   const char* guid, const char* version, const char* gameData, int score,
                                   const char* keyText) {
  const auto fn = Find<SubmitFn>("HiscoreServer_SubmitScore");
  if (fn) fn(mServer, game, type, name, password, guid, version, gameData, score, keyText);
  return fn != nullptr;
}

int LocalScoreServer::GetStatus() {
  const auto fn = Find<StatusFn>("HiscoreServer_GetStatus");
  // Without the function the result is 2, which is neither 0 (running) nor 1 (done), so PollServer
  // reports a failed request.
  return fn ? fn(mServer) : 2;
}

const char* LocalScoreServer::GetContents() {
  const auto fn = Find<ContentsFn>("HiscoreServer_GetContents");
  return fn ? fn(mServer) : nullptr;
}
