// HTTP and HTTPS transfers for the engine's HTTP client.
//
// One call runs one request to its end on the calling thread; the engine's
// client gives each transfer a worker thread of its own and only polls it.
// Every transfer is bounded: certificates are verified for HTTPS, redirects
// may lead only to http or https addresses, connecting and the whole transfer
// have time limits and the answer has a size cap.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

namespace net {

struct Limits {
  long connectTimeoutMs = 15000;
  long transferTimeoutMs = 60000;
  std::size_t maxAnswerBytes = 4u << 20;
  long maxRedirects = 5;
};

struct Request {
  std::string url;
  bool post = false;
  std::string body;  // url-encoded form body, sent only with post
  Limits limits;
};

enum class Result {
  kOk,             // the whole answer went to the sink
  kConnectFailed,  // bad address, name lookup, connection or certificate
  kFailed,         // the transfer broke off or timed out
  kTooLarge,       // the answer passed Limits::maxAnswerBytes
  kAbandoned,      // the caller's abandon flag stopped it
  kSinkFailed,     // the sink refused data
};

// Sets up the transfer library for the process. Call it on the main thread
// before the first worker thread starts; Perform also calls it. Idempotent.
void GlobalInit();

// Receives the answer's body in pieces as they arrive; false stops the transfer.
using Sink = std::function<bool(const char* data, std::size_t size)>;

// Runs `request` to its end. `abandon` (may be null) is checked while the
// transfer runs and stops it soon after it turns true. `errorCode` (may be
// null) receives the library's error number for the log. The HTTP status code
// is not judged: whatever body the server sends is the answer.
Result Perform(const Request& request, const Sink& sink, const std::atomic<bool>* abandon, int* errorCode);

// The text of a result, for log lines.
const char* ResultName(Result result);

}  // namespace net
