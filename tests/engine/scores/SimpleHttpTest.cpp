/*
 * Runs the HTTP client against real servers on the loopback address and compares what arrives with
 * what was sent. The first tests need no network and look only at how text is encoded and where
 * fields end up. The others follow one path: SetUrl, then AddField, then Start, then polling
 * through WaitDone until the status leaves kRunning, and only then GetContents. One test goes
 * below TSimpleHttp and calls net::Perform directly, to count the bytes handed to its sink.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "TestHttpServer.h"
#include "engine/files/LogicalNames.h"
#include "engine/net/TSimpleHttp.h"

namespace {

// Polls as a frame loop would, with a generous bound so a hung transfer fails the test.
int WaitDone(const TSimpleHttp& http) {
  // The steady clock keeps the bound right even if the system time is changed. When the bound
  // passes, the result is still kRunning, which matches none of the states the callers expect.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (http.GetStatus() == TSimpleHttp::kRunning && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return http.GetStatus();
}

// The body comes last after a space, so a GET without a body is echoed with a trailing space, as
// in "GET /hs?name=a%20b%26c ".
HttpReply Echo(const HttpRequestSeen& req) { return {req.method + " " + req.target + " " + req.body}; }

}  // namespace

TEST(UrlEncodeTest, EncodesEverythingOutsideTheUnreservedSet) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"a b+c/d=e", "a%20b%2Bc%2Fd%3De"},
      {"AZaz09-._~", "AZaz09-._~"},
      {"!'()*", "%21%27%28%29%2A"},
      {"x&action=submit#", "x%26action%3Dsubmit%23"},
      {"\r\n\t\x7f", "%0D%0A%09%7F"},
      {"\xc3\xa9", "%C3%A9"},
  };
  // Encoding works on bytes, not characters: the two bytes \xc3\xa9 become two escapes, %C3%A9. A
  // space must become %20 and not "+", and the hex digits are upper case.
  for (const auto& c : cases) EXPECT_STREQ(TSimpleHttp::UrlEncode(c.in).CStr(), c.out) << c.in;
  EXPECT_STREQ(TSimpleHttp::UrlEncode(nullptr).CStr(), "");
}

TEST(SimpleHttpFieldsTest, JoinsFieldsIntoQueryOrBody) {
  const struct {
    const char* url;
    bool post;
    const char* wantUrl;
    const char* wantBody;
  } cases[] = {
      {"http://h/s", false, "http://h/s?lang=en&ver=1.0", ""},
      {"http://h/s?key=1", false, "http://h/s?key=1&lang=en&ver=1.0", ""},
      {"http://h/s?", false, "http://h/s?lang=en&ver=1.0", ""},
      {"http://h/s", true, "http://h/s", "lang=en&ver=1.0"},
  };
  // For a GET the separator depends on the address: "?" when it has no query yet, "&" after an
  // existing one, and nothing when it already ends in "?". For a POST the address stays as it is
  // and the fields go to the body.
  for (const auto& c : cases) {
    TSimpleHttp http;
    http.SetUrl(c.url, c.post, nullptr);
    http.AddField("lang", "en");
    http.AddField("ver", "1.0");
    EXPECT_STREQ(http.GetUrl().CStr(), c.wantUrl);
    EXPECT_STREQ(http.GetBody().CStr(), c.wantBody);
  }
  TSimpleHttp http;
  http.SetUrl("http://h/s", false, nullptr);
  http.AddField("n", -42);
  EXPECT_STREQ(http.GetUrl().CStr(), "http://h/s?n=-42");
}

TEST(SimpleHttpTest, GetAndPostReachTheServer) {
  TestHttpServer server(Echo);
  TSimpleHttp http;
  // An object that was never started reports kFailed, so this status alone does not tell a failed
  // transfer from one that has not begun.
  EXPECT_EQ(http.GetStatus(), TSimpleHttp::kFailed);  // nothing started
  EXPECT_EQ(http.GetContents(), nullptr);

  http.SetUrl(server.Url("/hs").c_str(), false, nullptr);
  http.AddField("name", "a b&c");
  ASSERT_NE(http.Start(TSimpleHttp::kNoCacheWrite), nullptr);
  ASSERT_EQ(WaitDone(http), TSimpleHttp::kDone);
  EXPECT_STREQ(http.GetContents(), "GET /hs?name=a%20b%26c ");

  // The same object is used again, so SetUrl must drop the earlier "name" field and answer.
  // Anything left over would show in the echoed target or body.
  http.SetUrl(server.Url("/hs").c_str(), true, nullptr);
  http.AddField("a", "1");
  http.AddField("b", "2");
  http.Start(0);
  ASSERT_EQ(WaitDone(http), TSimpleHttp::kDone);
  EXPECT_STREQ(http.GetContents(), "POST /hs a=1&b=2");
}

TEST(SimpleHttpTest, EmptyAnswerIsDoneWithEmptyText) {
  TestHttpServer server([](const HttpRequestSeen&) { return HttpReply{}; });
  TSimpleHttp http;
  http.SetUrl(server.Url().c_str(), false, nullptr);
  http.Start(1);
  ASSERT_EQ(WaitDone(http), TSimpleHttp::kDone);
  ASSERT_NE(http.GetContents(), nullptr);
  EXPECT_STREQ(http.GetContents(), "");
}

TEST(SimpleHttpTest, RunningTransferHasNoContentsAndSetUrlAbandonsIt) {
  // The five second stall holds the transfer in kRunning while the checks run. It does not slow
  // the test down, because the server cuts the stall short when it is destroyed.
  TestHttpServer server([](const HttpRequestSeen&) { return HttpReply{"late", 5000}; });
  TSimpleHttp http;
  http.SetUrl(server.Url().c_str(), false, nullptr);
  http.Start(1);
  EXPECT_EQ(http.GetStatus(), TSimpleHttp::kRunning);
  EXPECT_EQ(http.GetContents(), nullptr);
  // Setting the same address again still counts as a new request: the running transfer is given up
  // and the status falls back to kFailed until the next Start.
  http.SetUrl(server.Url().c_str(), false, nullptr);
  EXPECT_EQ(http.GetStatus(), TSimpleHttp::kFailed);
}

// Every bound of a transfer ends it as a failure, never as a partial answer.
TEST(SimpleHttpTest, BoundedTransfersFail) {
  // Each server breaks one bound set below: a 10000 ms stall against a 300 ms timeout, 5000 bytes
  // against a cap of 1000, and a redirect that leaves HTTP for a file address.
  TestHttpServer slow([](const HttpRequestSeen&) { return HttpReply{"late", 10000}; });
  TestHttpServer big([](const HttpRequestSeen&) { return HttpReply{std::string(5000, 'x')}; });
  TestHttpServer bounce([](const HttpRequestSeen&) { return HttpReply{"", 0, "file:///etc/passwd"}; });
  net::Limits tight;
  tight.transferTimeoutMs = 300;
  tight.maxAnswerBytes = 1000;
  // Nothing is expected to listen on port 1 of the loopback address, so here the connection itself
  // fails and not the answer.
  const std::string refused = "http://127.0.0.1:1/";
  for (const std::string& url : {slow.Url(), big.Url(), bounce.Url(), refused}) {
    TSimpleHttp http;
    http.SetLimits(tight);
    http.SetUrl(url.c_str(), false, nullptr);
    http.Start(1);
    EXPECT_EQ(WaitDone(http), TSimpleHttp::kFailed) << url;
    EXPECT_EQ(http.GetContents(), nullptr);
  }
}

// The answer's size is bounded twice: an announced length past the cap is
// refused before any byte reaches the sink, and the bytes counted as they
// arrive stop an answer that announces nothing (closed connection, chunks).
// Each case below is caught by one of the two alone; exactly the cap passes.
TEST(SimpleHttpTest, EachSizeCapHoldsOnItsOwn) {
  constexpr size_t kCap = 100000;  // several reads of the library's buffer
  using Framing = HttpReply::Framing;
  const struct {
    const char* what;
    Framing framing;
    size_t size;
    net::Result result;
    bool nothingDelivered;
  } cases[] = {
      {"announced, one byte over", Framing::kLength, kCap + 1, net::Result::kTooLarge, true},
      {"announced, exactly the cap", Framing::kLength, kCap, net::Result::kOk, false},
      {"unannounced, one byte over", Framing::kClose, kCap + 1, net::Result::kTooLarge, false},
      {"unannounced, exactly the cap", Framing::kClose, kCap, net::Result::kOk, false},
      {"chunked, one byte over", Framing::kChunked, kCap + 1, net::Result::kTooLarge, false},
      {"chunked, exactly the cap", Framing::kChunked, kCap, net::Result::kOk, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The handler reads c by reference on a server thread. That holds because the server is
    // destroyed, and its threads joined, at the end of each round, before c moves on to the next
    // case.
    TestHttpServer server([&](const HttpRequestSeen&) { return HttpReply{std::string(c.size, 'x'), 0, "", c.framing}; });
    net::Request request;
    request.url = server.Url();
    request.limits.maxAnswerBytes = kCap;
    size_t delivered = 0;
    // The sink accepts every block, so a transfer that stops early was stopped by the limit and
    // not by the sink.
    const net::Sink count = [&](const char*, size_t size) {
      delivered += size;
      return true;
    };
    const net::Result result = net::Perform(request, count, nullptr, nullptr);
    EXPECT_EQ(result, c.result) << net::ResultName(result);
    // The block that crosses the cap must not reach the sink whole: with 100001 bytes and no
    // announced length, at most 100000 may be delivered before kTooLarge.
    EXPECT_LE(delivered, kCap);
    if (c.result == net::Result::kOk) {
      EXPECT_EQ(delivered, c.size);
    }
    if (c.nothingDelivered) {
      EXPECT_EQ(delivered, 0u);
    }
  }
}

TEST(SimpleHttpTest, FollowsRedirectsToHttp) {
  // The target is declared first and so destroyed last, because the handler of the bouncing server
  // holds a reference to it.
  TestHttpServer target([](const HttpRequestSeen&) { return HttpReply{"moved here"}; });
  TestHttpServer bounce([&](const HttpRequestSeen&) { return HttpReply{"", 0, target.Url("/x")}; });
  TSimpleHttp http;
  http.SetUrl(bounce.Url().c_str(), false, nullptr);
  http.Start(1);
  ASSERT_EQ(WaitDone(http), TSimpleHttp::kDone);
  EXPECT_STREQ(http.GetContents(), "moved here");
}

TEST(SimpleHttpTest, OutputFileTakesTheAnswer) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("http-out-" + std::to_string(getpid()));
  fs::create_directories(dir);
  ClearNameMap();
  SetFileFolders(dir.c_str(), dir.c_str(), dir.c_str());
  TestHttpServer server([](const HttpRequestSeen&) { return HttpReply{"saved answer"}; });

  TSimpleHttp http;
  // All three folders point to the same directory, so the "user:" name must end up as answer.xml
  // directly inside it.
  http.SetUrl(server.Url().c_str(), false, "user:answer.xml");
  http.Start(1);
  ASSERT_EQ(WaitDone(http), TSimpleHttp::kDone);
  EXPECT_EQ(http.GetContents(), nullptr);  // the answer went to the file
  std::ifstream in(dir / "answer.xml");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "saved answer");

  // A name that climbs out of its folder must be refused, and with kOutputFailed, so that a caller
  // can tell a bad output file from a failed transfer.
  http.SetUrl(server.Url().c_str(), false, "user:../outside.xml");
  http.Start(1);
  EXPECT_EQ(WaitDone(http), TSimpleHttp::kOutputFailed);
  fs::remove_all(dir);
}
