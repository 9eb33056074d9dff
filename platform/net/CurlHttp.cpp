// The HTTP transfer on libcurl.
#include "platform/net/Http.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace net {
namespace {

constexpr const char* kAgent = "zurod";

// What one transfer shares with its callbacks. The two flags record why OnData stopped it, because
// libcurl reports the same write error for both.
struct Context {
  const Sink* sink;
  const std::atomic<bool>* abandon;
  std::size_t received = 0;
  std::size_t cap = 0;
  bool tooLarge = false;
  bool sinkFailed = false;
};

// Refuses a piece whole when it would pass the cap: with cap 4194304 and 4194000 bytes received, a
// piece of 500 makes 4194500 and none of it reaches the sink. An answer of exactly the cap still
// passes.
size_t OnData(char* data, size_t size, size_t count, void* user) {
  auto* ctx = static_cast<Context*>(user);
  const size_t bytes = size * count;
  if (ctx->received + bytes > ctx->cap) {
    ctx->tooLarge = true;
    return CURL_WRITEFUNC_ERROR;
  }
  ctx->received += bytes;
  if (bytes && !(*ctx->sink)(data, bytes)) {
    ctx->sinkFailed = true;
    return CURL_WRITEFUNC_ERROR;
  }
  return bytes;
}

// Nonzero makes libcurl abort. It also calls this while no data moves, so a stalled transfer
// notices the flag too.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto* ctx = static_cast<Context*>(user);
  return ctx->abandon && ctx->abandon->load(std::memory_order_acquire) ? 1 : 0;
}

// A connect timeout is not listed: libcurl gives it the general timeout code, so Perform answers
// kFailed for it.
bool IsConnectError(CURLcode code) {
  switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
      return true;
    default:
      return false;
  }
}

// libcurl copies the URL but keeps bare pointers to the post body, the header list and ctx, so all
// three must outlive curl_easy_perform.
void Configure(CURL* curl, const Request& request, Context* ctx, curl_slist* headers) {
  const Limits& lim = request.limits;
  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_USERAGENT, kAgent);
  // Keeps libcurl from using signals for timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, lim.maxRedirects);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, lim.connectTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, lim.transferTimeoutMs);
  // Stops early when the server announces too large a size; OnData catches answers that announce
  // none.
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(lim.maxAnswerBytes));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnData);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, ctx);
  // Progress calls are off by default; without this OnProgress would never run.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, ctx);
  if (request.post) {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.c_str());
    // With an explicit size, a zero byte in the body does not end it.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  }
}

}  // namespace

// libcurl (and the TLS library below it) must be set up once per process
// before any handle exists, and not on a thread that may outlive main.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

Result Perform(const Request& request, const Sink& sink, const std::atomic<bool>* abandon, int* errorCode) {
  GlobalInit();
  // Stays 0 when no handle can be made, since no transfer ran.
  if (errorCode) *errorCode = 0;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return Result::kConnectFailed;
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
      curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded"), curl_slist_free_all);

  Context ctx{&sink, abandon};
  ctx.cap = request.limits.maxAnswerBytes;
  Configure(curl.get(), request, &ctx, headers.get());

  const CURLcode code = curl_easy_perform(curl.get());
  if (errorCode) *errorCode = static_cast<int>(code);
  if (code == CURLE_OK) return Result::kOk;
  // The flag is asked before the other causes, so a failure of any kind while it is set counts as
  // abandoned; a transfer that finished first stays kOk.
  if (abandon && abandon->load(std::memory_order_acquire)) return Result::kAbandoned;
  if (ctx.tooLarge || code == CURLE_FILESIZE_EXCEEDED) return Result::kTooLarge;
  if (ctx.sinkFailed) return Result::kSinkFailed;
  return IsConnectError(code) ? Result::kConnectFailed : Result::kFailed;
}

const char* ResultName(Result result) {
  switch (result) {
    case Result::kOk: return "ok";
    case Result::kConnectFailed: return "connection failed";
    case Result::kFailed: return "transfer failed";
    case Result::kTooLarge: return "answer too large";
    case Result::kAbandoned: return "abandoned";
    case Result::kSinkFailed: return "output failed";
  }
  return "unknown";
}

}  // namespace net
