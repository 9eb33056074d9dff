// TSimpleHttp: one HTTP or HTTPS request at a time, run on a worker thread of
// its own and polled from the main thread, so that frames never wait for the
// network.
//
// Use: SetUrl, AddField for each field, Start, then GetStatus once per frame;
// when it reports kDone, GetContents holds the answer. The object and its
// worker share only the transfer record, whose status and abandoned flag are
// atomic; all operations here belong to the owning (main) thread.
#pragma once

#include <memory>

#include "engine/core/TString.h"
#include "platform/net/Http.h"

struct HttpTransfer;

class TSimpleHttp {
 public:
  // Transfer status as GetStatus reports it.
  static constexpr int kRunning = 0;
  static constexpr int kDone = 1;
  static constexpr int kFailed = 2;
  static constexpr int kOutputFailed = 3;

  // Start flag bit 0: keep the answer out of any cache. Answers are never
  // cached here, so the bit is accepted and has no further effect.
  static constexpr int kNoCacheWrite = 1;

  TSimpleHttp();
  virtual ~TSimpleHttp();
  TSimpleHttp(const TSimpleHttp&) = delete;
  TSimpleHttp& operator=(const TSimpleHttp&) = delete;

  // Sets the address for the next transfer; `outputFile` (a logical file name,
  // may be null) receives the answer instead of memory. Abandons a running transfer.
  void SetUrl(const char* url, bool post, const char* outputFile);
  // Adds a url-encoded field to the query string (GET) or the form body (POST).
  void AddField(const char* name, const char* value);
  void AddField(const char* name, int value);
  // Abandons the current transfer and starts a new one with the address, body
  // and flags as they stand. Returns the new transfer (owned here).
  HttpTransfer* Start(int flags);
  // kRunning, kDone, kFailed or kOutputFailed; kFailed when nothing was started.
  int GetStatus() const;
  // The answer, zero-terminated, once the status is kDone; null otherwise.
  // Valid until the transfer is abandoned (SetUrl, Start or destruction).
  const char* GetContents() const;

  // Bounds of later transfers (time-outs, answer size).
  void SetLimits(const net::Limits& limits) { mLimits = limits; }

  const TString& GetUrl() const { return mUrl; }
  const TString& GetBody() const { return mBody; }

  // Percent-encodes every byte outside letters, digits and "-._~", so that no
  // text can change the structure of the address or body it is put into.
  static TString UrlEncode(const char* text);

 private:
  void Abandon();

  TString mUrl;
  TString mOutputFile;
  TString mBody;
  bool mFirstField = true;
  bool mPost = false;
  net::Limits mLimits;
  std::shared_ptr<HttpTransfer> mTransfer;
};
