/*
 * Serves canned answers over real sockets, so that client code can be tested without an outside
 * network. One thread accepts connections and starts a worker for each; the worker reads the
 * request, records it, asks the test's handler for a reply, waits out the stall and sends the
 * bytes. The lock guards the recorded requests and the list of workers, while the atomic stop flag
 * ends both the accept loop and any stall. The destructor waits for all threads, so no handler
 * runs after it.
 */
#include "TestHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// Fills in the request from the first line, the headers and as many body bytes as Content-Length
// announces. Returns false when the peer closes or an error comes before that, and the connection
// is then closed without an answer or a record.
bool ReadRequest(int fd, HttpRequestSeen* req) {
  std::string data;
  char buf[4096];
  size_t headerEnd = std::string::npos;
  while (headerEnd == std::string::npos) {
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return false;
    data.append(buf, static_cast<size_t>(n));
    // The search covers everything received so far and not just the new block, since the blank
    // line may be split between two reads.
    headerEnd = data.find("\r\n\r\n");
  }
  const size_t sp1 = data.find(' ');
  const size_t sp2 = data.find(' ', sp1 + 1);
  req->method = data.substr(0, sp1);
  req->target = data.substr(sp1 + 1, sp2 - sp1 - 1);
  size_t length = 0;
  for (const char* name : {"Content-Length:", "content-length:"}) {
    const size_t at = data.find(name);
    // 15 is the length of "Content-Length:", and strtoul skips the space after it. The test
    // against headerEnd keeps the same words inside a body from being taken for the header.
    if (at != std::string::npos && at < headerEnd) length = std::strtoul(data.c_str() + at + 15, nullptr, 10);
  }
  // The read that found the end of the headers may already hold part of the body, so only the rest
  // is awaited below.
  req->body = data.substr(headerEnd + 4);
  while (req->body.size() < length) {
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return false;
    req->body.append(buf, static_cast<size_t>(n));
  }
  return true;
}

void SendAll(int fd, const std::string& text) {
  for (size_t sent = 0; sent < text.size();) {
    // A client that gives up early closes its end. MSG_NOSIGNAL turns the resulting SIGPIPE, which
    // would end the test process, into an error return.
    const ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string Decode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // An escape counts only with two hex digits after it; otherwise the percent sign is kept as
    // text, so "%4" and "%zz" come out unchanged.
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i] == '+' ? ' ' : text[i];
    }
  }
  return out;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> ParseQuery(const std::string& query) {
  std::vector<std::pair<std::string, std::string>> out;
  size_t start = 0;
  // Each round moves start past the separator, so the last part leaves it at size + 1 and ends the
  // loop. For "a=1&" the round at start 4 finds an empty part, which is skipped.
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    const std::string part = query.substr(start, end - start);
    if (!part.empty()) {
      const size_t eq = part.find('=');
      // Splitting comes before decoding, so an escaped "&" or "=" stays inside its value. A part
      // without "=" becomes a name with an empty value.
      out.emplace_back(Decode(part.substr(0, eq)), eq == std::string::npos ? "" : Decode(part.substr(eq + 1)));
    }
    start = end + 1;
  }
  return out;
}

TestHttpServer::TestHttpServer(Handler handler) : mHandler(std::move(handler)) {
  mListen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, which getsockname reads back below. The socket
  // already listens when the constructor returns, so a client may connect to Url at once.
  addr.sin_port = 0;
  bind(mListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  listen(mListen, 16);
  socklen_t len = sizeof addr;
  getsockname(mListen, reinterpret_cast<sockaddr*>(&addr), &len);
  mPort = ntohs(addr.sin_port);
  mAcceptor = std::thread([this] { AcceptLoop(); });
}

// The acceptor is joined first, so that no worker can be added afterwards. The workers are then
// joined outside the lock, because Serve takes the same lock and would otherwise block for good.
TestHttpServer::~TestHttpServer() {
  mStop = true;
  mAcceptor.join();
  close(mListen);
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> guard(mLock);
    workers.swap(mWorkers);
  }
  for (auto& w : workers) w.join();
}

std::string TestHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(mPort) + path;
}

std::vector<HttpRequestSeen> TestHttpServer::Requests() const {
  std::lock_guard<std::mutex> guard(mLock);
  return mRequests;
}

void TestHttpServer::AcceptLoop() {
  while (!mStop) {
    pollfd p{mListen, POLLIN, 0};
    // The 20 ms limit lets the loop notice the stop flag even when nobody connects.
    if (poll(&p, 1, 20) <= 0) continue;
    const int fd = accept4(mListen, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard<std::mutex> guard(mLock);
    mWorkers.emplace_back([this, fd] { Serve(fd); });
  }
}

void TestHttpServer::Serve(int fd) {
  HttpRequestSeen req;
  if (ReadRequest(fd, &req)) {
    {
      std::lock_guard<std::mutex> guard(mLock);
      mRequests.push_back(req);
    }
    // The handler runs without the lock, so it may call Requests, which already includes this
    // request. Handlers of several connections can run at the same time.
    const HttpReply reply = mHandler(req);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(reply.stallMs);
    while (!mStop && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const bool chunked = reply.framing == HttpReply::Framing::kChunked;
    // Chunked transfer exists only from HTTP/1.1 on; the other two framings answer as 1.0.
    std::string head = chunked ? "HTTP/1.1 " : "HTTP/1.0 ";
    head += reply.location.empty() ? "200 OK\r\n" : "302 Found\r\nLocation: " + reply.location + "\r\n";
    head += "Content-Type: text/xml\r\nConnection: close\r\n";
    std::string body = reply.body;
    if (reply.framing == HttpReply::Framing::kLength) {
      head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    } else if (chunked) {
      head += "Transfer-Encoding: chunked\r\n";
      std::string chunks;
      // Sizes are written in hex: a body of 5000 bytes goes out as "1000" with 4096 bytes and
      // "388" with 904, followed by the zero chunk that ends it.
      for (size_t at = 0; at < body.size(); at += 4096) {
        const size_t n = std::min<size_t>(4096, body.size() - at);
        char size[16];
        std::snprintf(size, sizeof size, "%zx\r\n", n);
        chunks += size + body.substr(at, n) + "\r\n";
      }
      body = chunks + "0\r\n\r\n";
    }
    if (!mStop) SendAll(fd, head + "\r\n" + body);
  }
  close(fd);
}
