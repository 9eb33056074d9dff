#include "engine/net/TSimpleHttp.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/files/TFile.h"

// One transfer, shared by its owner and its worker thread. The worker writes
// `contents` and then publishes `status`; the owner reads `contents` only after
// seeing kDone. The owner sets `abandoned`; whoever lets go last frees the record.
struct HttpTransfer {
  net::Request request;
  std::unique_ptr<TFile> output;  // opened by the owner before the worker starts
  bool outputFailed = false;
  std::string contents;
  std::atomic<int> status{TSimpleHttp::kRunning};
  std::atomic<bool> abandoned{false};
};

namespace {

// The workers still running. At process exit every one of them is abandoned
// and given a moment to leave the network library, which the exit is about to
// tear down. Allocated once and never freed, so it outlives every worker.
struct WorkerRegistry {
  std::mutex lock;
  std::condition_variable idle;
  std::vector<std::weak_ptr<HttpTransfer>> live;
  int running = 0;
};

WorkerRegistry& Workers() {
  static WorkerRegistry* registry = new WorkerRegistry;
  return *registry;
}

void StopWorkersAtExit() {
  WorkerRegistry& reg = Workers();
  std::unique_lock<std::mutex> guard(reg.lock);
  for (const auto& weak : reg.live)
    if (const auto t = weak.lock()) t->abandoned.store(true, std::memory_order_release);
  reg.idle.wait_for(guard, std::chrono::seconds(5), [&] { return reg.running == 0; });
}

// Sets up the network library on the owner's thread, once, and registers the
// exit hook after it so that the hook runs before the library's own clean-up.
void InitOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    net::GlobalInit();
    std::atexit(StopWorkersAtExit);
  });
}

void WorkerStarted(const std::shared_ptr<HttpTransfer>& t) {
  WorkerRegistry& reg = Workers();
  std::lock_guard<std::mutex> guard(reg.lock);
  std::erase_if(reg.live, [](const std::weak_ptr<HttpTransfer>& w) { return w.expired(); });
  reg.live.push_back(t);
  ++reg.running;
}

void WorkerEnded() {
  WorkerRegistry& reg = Workers();
  std::lock_guard<std::mutex> guard(reg.lock);
  if (--reg.running == 0) reg.idle.notify_all();
}

void LogFailure(const HttpTransfer& t, net::Result result, int code) {
  using net::Result;
  if (result == Result::kConnectFailed) {
    const bool https = t.request.url.rfind("https:", 0) == 0;
    if (https)
      LogMessage("Error creating connection (HTTPS) %d\n", code);
    else if (t.request.post)
      LogMessage("Error creating connection (POST) %d\n", code);
    else
      LogMessage("Error creating connection (InternetOpenUrl) %d\n", code);
  } else if (result != Result::kAbandoned) {
    LogMessage("HTTP transfer failed: %s (%d)\n", net::ResultName(result), code);
  }
}

void Transfer(const std::shared_ptr<HttpTransfer>& t) {
  if (t->outputFailed) {
    t->status.store(TSimpleHttp::kOutputFailed, std::memory_order_release);
    return;
  }
  TFile* out = t->output.get();
  const net::Sink sink = [&t, out](const char* data, size_t size) {
    if (out) return out->Write(data, static_cast<int>(size)) == static_cast<int>(size);
    t->contents.append(data, size);
    return true;
  };
  int code = 0;
  const net::Result result = net::Perform(t->request, sink, &t->abandoned, &code);
  if (out) out->Close();
  if (result != net::Result::kOk) {
    LogFailure(*t, result, code);
    t->contents.clear();
  }
  t->status.store(result == net::Result::kOk ? TSimpleHttp::kDone : TSimpleHttp::kFailed,
                  std::memory_order_release);
}

void RunTransfer(std::shared_ptr<HttpTransfer> t) {
  Transfer(t);
  t.reset();
  WorkerEnded();
}

}  // namespace

TSimpleHttp::TSimpleHttp() = default;

TSimpleHttp::~TSimpleHttp() { Abandon(); }

void TSimpleHttp::Abandon() {
  if (mTransfer) mTransfer->abandoned.store(true, std::memory_order_release);
  mTransfer.reset();
}

void TSimpleHttp::SetUrl(const char* url, bool post, const char* outputFile) {
  InitOnce();
  mUrl = url ? url : "";
  mOutputFile = outputFile ? outputFile : "";
  mPost = post;
  mBody = TString();
  mFirstField = true;
  Abandon();
}

void TSimpleHttp::AddField(const char* name, const char* value) {
  TString field = TString(name ? name : "") + "=" + UrlEncode(value);
  if (mPost) {
    if (!mFirstField) mBody += "&";
    mBody += field;
  } else {
    // The address may already carry a query of its own.
    const char last = mUrl.Length() ? mUrl[mUrl.Length() - 1] : 0;
    if (mUrl.FindChar('?') < 0)
      mUrl += "?";
    else if (last != '?' && last != '&')
      mUrl += "&";
    mUrl += field;
  }
  mFirstField = false;
}

void TSimpleHttp::AddField(const char* name, int value) { AddField(name, TString::Format("%d", value).CStr()); }

HttpTransfer* TSimpleHttp::Start(int flags) {
  (void)flags;
  Abandon();
  auto t = std::make_shared<HttpTransfer>();
  t->request.url = mUrl.CStr();
  t->request.post = mPost;
  t->request.body = mBody.CStr();
  t->request.limits = mLimits;
  if (!mOutputFile.IsEmpty()) {
    t->output = std::make_unique<TFile>();
    t->outputFailed = !t->output->Open(mOutputFile, 2);
  }
  mTransfer = t;
  InitOnce();
  WorkerStarted(t);
  try {
    std::thread(RunTransfer, t).detach();
  } catch (const std::system_error&) {
    LogMessage("HTTP transfer failed: no thread for it\n");
    t->status.store(kFailed, std::memory_order_release);
    WorkerEnded();
  }
  return mTransfer.get();
}

int TSimpleHttp::GetStatus() const {
  return mTransfer ? mTransfer->status.load(std::memory_order_acquire) : kFailed;
}

const char* TSimpleHttp::GetContents() const {
  if (GetStatus() != kDone || mTransfer->output) return nullptr;
  return mTransfer->contents.c_str();
}

TString TSimpleHttp::UrlEncode(const char* text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : ""); *p; ++p) {
    const unsigned char c = *p;
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return TString(out.c_str());
}
