// A small HTTP/1.0 server for tests, listening on 127.0.0.1 on a free port.
// Each connection is served on its own thread by a handler that the test gives.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct HttpRequestSeen {
  std::string method;
  std::string target;  // path and query as sent
  std::string body;
};

struct HttpReply {
  // How the body's end is told: its length up front, the closed connection
  // (no length at all), or HTTP/1.1 chunks.
  enum class Framing { kLength, kClose, kChunked };

  HttpReply(std::string b = {}, int stall = 0, std::string loc = {}, Framing f = Framing::kLength)
      : body(std::move(b)), stallMs(stall), location(std::move(loc)), framing(f) {}
  std::string body;
  int stallMs = 0;       // wait this long before answering (ends early when the server stops)
  std::string location;  // when set, answer 302 with this Location header
  Framing framing = Framing::kLength;
};

class TestHttpServer {
 public:
  using Handler = std::function<HttpReply(const HttpRequestSeen&)>;

  explicit TestHttpServer(Handler handler);
  ~TestHttpServer();

  std::string Url(const std::string& path = "/") const;
  std::vector<HttpRequestSeen> Requests() const;

 private:
  void AcceptLoop();
  void Serve(int fd);

  Handler mHandler;
  int mListen = -1;
  int mPort = 0;
  std::atomic<bool> mStop{false};
  std::thread mAcceptor;
  mutable std::mutex mLock;
  std::vector<std::thread> mWorkers;
  std::vector<HttpRequestSeen> mRequests;
};

// Splits "a=1&b=x%20y" into decoded pairs, in order.
std::vector<std::pair<std::string, std::string>> ParseQuery(const std::string& query);
