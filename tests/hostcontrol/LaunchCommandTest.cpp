// The game's argument list: the fixed order, the examples a page gives, the host
// program left out when it cannot stand on the line; and accepted lines read back
// through the game's own option readers, which find only what the page asked for.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/platform/CommandLine.h"
#include "engine/platform/CommandLineOptions.h"
#include "hostcontrol/LaunchCommand.h"

namespace {

using vctl::PageParam;

vctl::PageParameters Params(std::initializer_list<std::pair<PageParam, std::string>> values) {
  vctl::PageParameters params;
  for (const auto& [param, value] : values) params.Set(param, value);
  return params;
}

// The line the game reads from the arguments.
std::string GameLine(const std::vector<std::string>& args) {
  std::vector<const char*> argv{"/games/vantorel"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  return JoinArguments(static_cast<int>(argv.size()), argv.data()).CStr();
}

TEST(LaunchCommand, ThePagesExamples) {
  const std::string browser = "/usr/lib/browser/browser-bin";
  auto args = vctl::BuildGameArguments(0x1a2b, vctl::PageParameters(), browser);
  EXPECT_EQ(args, (std::vector<std::string>{"-wnd=1a2b", "-host=" + browser}));
  EXPECT_EQ(GameLine(args), "-wnd=1a2b -host=" + browser);

  args = vctl::BuildGameArguments(0x1a2b,
                                  Params({{PageParam::kOptions, "a=1&b=2"},
                                          {PageParam::kAnonymousScores, "1"},
                                          {PageParam::kCorvex, "yes"}}),
                                  browser);
  EXPECT_EQ(args, (std::vector<std::string>{"-wnd=1a2b", "-options=a=1&b=2", "-anon", "1", "-corvex"}));
  EXPECT_EQ(GameLine(args), "-wnd=1a2b -options=a=1&b=2 -anon 1 -corvex");

  args = vctl::BuildGameArguments(0xABCDEF,
                                  Params({{PageParam::kDownloadUrl, "http://x/y"},
                                          {PageParam::kOptions, "a=1"},
                                          {PageParam::kAnonymousScores, "2"},
                                          {PageParam::kHideLogos, "1"},
                                          {PageParam::kCorvex, "1"},
                                          {PageParam::kGameData, "-halvo -max_levels=5"}}),
                                  browser);
  EXPECT_EQ(vctl::JoinedArguments(args),
            "-wnd=abcdef -url=http://x/y -options=a=1 -anon 2 -hidelogo 1 -halvo -max_levels=5 -corvex");
  EXPECT_EQ(GameLine(args), vctl::JoinedArguments(args));
}

TEST(LaunchCommand, HostProgramLeftOutUnlessPlain) {
  const std::string tooLong = "/" + std::string(259, 'a');
  for (const std::string& host :
       {std::string(), std::string("browser"), std::string("./browser"), std::string("/opt/my browser/run"),
        std::string("/opt/\"b\"/run"), std::string("/opt/b/run\x01"), std::string("/opt/x-wd=/run"),
        std::string("/opt/x/-corvex"), std::string("/opt/a&cheatmode=1"), tooLong}) {
    EXPECT_FALSE(vctl::IsUsableHostProgram(host)) << host;
    EXPECT_EQ(vctl::BuildGameArguments(1, vctl::PageParameters(), host), std::vector<std::string>{"-wnd=1"})
        << host;
  }
  EXPECT_TRUE(vctl::IsUsableHostProgram("/" + std::string(258, 'a')));
  EXPECT_TRUE(vctl::IsUsableHostProgram("/usr/bin/x-www-browser"));
}

// Accepted parameters, read back by the game's readers: each option is found
// exactly when the page asked for it, and with the page's value.
TEST(LaunchCommand, AcceptedLinesSetNothingElse) {
  const std::string host = "/usr/bin/pagehost";
  const std::vector<vctl::PageParameters> pages = {
      vctl::PageParameters(),
      Params({{PageParam::kCorvex, "yes"}}),
      Params({{PageParam::kDownloadUrl, "https://shop.example.com/buy?id=7&ref=page"},
              {PageParam::kOptions, "lang=en&skin=dark,blue"},
              {PageParam::kAnonymousScores, "2"}}),
      Params({{PageParam::kHideLogos, "1"},
              {PageParam::kGameData, "-halvo -upsell_levels=3 -max_levels=12 extra"}}),
      Params({{PageParam::kAnonymousScores, "anon"},
              {PageParam::kCorvex, "any value, 100%"},
              {PageParam::kGameData, "word.one word_two"}}),
  };
  for (const vctl::PageParameters& page : pages) {
    ASSERT_TRUE(page.Refused().empty());
    const std::string line = GameLine(vctl::BuildGameArguments(0x3c00007, page, host));
    SCOPED_TRACE(line);
    const auto& get = [&page](PageParam p) -> const std::string& { return page.Get(p); };
    uintptr_t window = 0;
    ASSERT_TRUE(ReadParentWindow(line.c_str(), &window));
    EXPECT_EQ(window, 0x3c00007u);
    const std::string data = " " + get(PageParam::kGameData) + " ";
    EXPECT_EQ(HasOption(line.c_str(), cmdline::kCorvex), !get(PageParam::kCorvex).empty());
    EXPECT_EQ(HasOption(line.c_str(), cmdline::kHalvo), data.find(" -halvo ") != std::string::npos);
    EXPECT_EQ(ReadNumberAfter(line.c_str(), cmdline::kMaxLevels, 12),
              data.find("-max_levels=12") != std::string::npos ? 12 : -1);
    EXPECT_EQ(ReadNumberAfter(line.c_str(), cmdline::kUpsellLevels, 15),
              data.find("-upsell_levels=3") != std::string::npos ? 3 : -1);
    for (const char* never :
         {cmdline::kMultiple, cmdline::kCheatCode, cmdline::kTestMode, cmdline::kWorkingFolder,
          cmdline::kHostFullScreen, cmdline::kCheats, cmdline::kNimbo})
      EXPECT_FALSE(HasOption(line.c_str(), never)) << never;
    EXPECT_EQ(ReadHostProgram(line.c_str()).CStr(), get(PageParam::kCorvex).empty() ? host : "");

    // The pair reader goes on past the blank that ends the pairs, so the arguments
    // that follow them come back as settings whose names start with '-' or hold a
    // blank ("-host", "-anon 2 -host", "word -max_levels"): never a bare name the
    // page chose.
    std::string pairs;
    for (const auto& [key, value] : ReadOptionPairs(line.c_str())) {
      if (key.CStr()[0] == '-' || strchr(key.CStr(), ' ')) continue;
      pairs += std::string(pairs.empty() ? "" : "&") + key.CStr() + "=" + value.CStr();
    }
    EXPECT_EQ(pairs, get(PageParam::kOptions));

    // The game's own readers: "-url=" up to the first blank, the character after "-anon ".
    const char* url = strstr(line.c_str(), cmdline::kDownloadUrl);
    EXPECT_EQ(url ? std::string(url + 5, strcspn(url + 5, " ")) : "", get(PageParam::kDownloadUrl));
    const char* anon = strstr(line.c_str(), cmdline::kAnonymousScores);
    EXPECT_EQ(anon ? anon[6] : 0,
              get(PageParam::kAnonymousScores).empty() ? 0 : get(PageParam::kAnonymousScores)[0]);
  }
}

}  // namespace
