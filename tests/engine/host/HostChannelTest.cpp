#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/host/HostChannel.h"
#include "engine/platform/CommandLine.h"
#include "platform/window/TestHooks.h"
#include "support/HostTexts.h"

using namespace win;

namespace {

constexpr HWND kHost = 0x77;

class HostChannel : public ::testing::Test {
 protected:
  void SetUp() override {
    Init(Backend::kNull);
    TestAddForeignWindow(kHost, 800, 600);
    HostReset();
    SetCommandLine("-wnd=77");
    HostSetParentWindow(kHost);
    HostSetTickSource([this] { return mTicks; });
    HostSetVolumeHook({[this] { return mVolume; }, [this](float v) { mVolume = v; }});
  }
  void TearDown() override {
    HostReset();
    HostSetTickSource({});
    HostSetVolumeHook({});
    SetCommandLine(nullptr);
    Shutdown();
    TestClearForeignWindows();
  }
  // Rebuilds posted texts from their pieces as the host control does.
  std::vector<std::string> Texts(int* pieces = nullptr) { return TakeHostTexts(kHost, pieces); }
  uint32_t mTicks = 100000;
  float mVolume = 0.8f;
};

TEST_F(HostChannel, TextsTravelInEightBytePieces) {
  SetCorvexEdition();
  const struct {
    const char* text;
    int pieces;
  } cases[] = {
      {"MaxLevelReached", 2},
      {"12345678", 2},
      {"1234567", 1},
      {"", 1},
      {"GameEnd(\"<gamedata></gamedata>\")", 5},
  };
  for (const auto& c : cases) {
    int pieces = 0;
    EXPECT_TRUE(HostPostEvent(c.text, false));
    const auto texts = Texts(&pieces);
    EXPECT_EQ(pieces, c.pieces) << c.text;
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], c.text);
  }
  TestRemoveForeignWindow(kHost);
  EXPECT_FALSE(HostPostEvent("lost", false));  // reported, not silently dropped
}

TEST_F(HostChannel, BroadcastsAreThrottledAndOnlyOnChange) {
  SetCorvexEdition();
  HostScoreBroadcast(10);
  mTicks += 500;
  HostScoreBroadcast(20);
  mTicks += 600;
  HostScoreBroadcast(20);
  HostScoreBroadcast(20);
  mTicks += 2000;
  HostScoreBroadcast(20);
  const auto texts = Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "ScoreBroadcast(\"<game><score>10</score><time>0</time></game>\")");
  EXPECT_NE(texts[1].find("<score>20</score>"), std::string::npos);
}

// Step by step: a changed score goes out at once when the last broadcast is a
// second old or more, and is held back while it is younger, to the millisecond.
TEST_F(HostChannel, BroadcastIsHeldBackWhileEarly) {
  SetCorvexEdition();
  const struct {
    uint32_t advanceMs;
    long score;
    bool sent;
  } steps[] = {
      {0, 10, true},      // the first one
      {999, 20, false},   // a millisecond early
      {1, 20, true},      // a second after the last
      {1000, 20, false},  // the same score again
      {0, 30, true},      // a second after the last, changed
      {999, 40, false},   // early
      {0, 30, false},     // back to the score last sent
      {1, 40, true},
  };
  int step = 0;
  for (const auto& s : steps) {
    mTicks += s.advanceMs;
    HostScoreBroadcast(s.score);
    const auto texts = Texts();
    EXPECT_EQ(texts.size(), s.sent ? 1u : 0u) << "step " << step;
    if (s.sent && texts.size() == 1) {
      EXPECT_NE(texts[0].find("<score>" + std::to_string(s.score) + "</score>"), std::string::npos)
          << texts[0];
    }
    ++step;
  }
}

TEST_F(HostChannel, SessionWaitIsNotCountedAndMutesUntilGameStart) {
  SetCorvexEdition();
  HostSessionReady();
  HostSessionReady();
  EXPECT_EQ(Texts().size(), 1u);  // once per run
  EXPECT_TRUE(HostIsWaiting());
  EXPECT_EQ(mVolume, 0.0f);
  mTicks += 5000;
  HostCommand(9);
  EXPECT_FALSE(HostIsWaiting());
  EXPECT_EQ(HostGetWaitTime(), 5000);
  EXPECT_EQ(mVolume, 0.0f);  // first edition: muted until the page starts the game
  HostCommand(7);
  EXPECT_FLOAT_EQ(mVolume, 0.8f);
  EXPECT_FALSE(GetGameClock().IsPaused());
}

TEST_F(HostChannel, PauseCommandsOpenOneWait) {
  SetHalvoEdition();
  HostCommand(4);
  HostCommand(4);
  mTicks += 300;
  EXPECT_TRUE(HostIsWaiting());
  HostCommand(5);
  EXPECT_FALSE(HostIsWaiting());
  EXPECT_EQ(HostGetWaitTime(), 300);
  HostGameBreak();  // the second edition never waits after its own events
  EXPECT_FALSE(HostIsWaiting());
  HostGamePause(true);
  HostGamePause(true);
  HostGamePause(false);
  const auto texts = Texts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[1], "GamePause(\"<data>true</data>\")");
  EXPECT_EQ(texts[2], "GamePause(\"<data>false</data>\")");
}

// Each command code with a wait open, and the codes just outside 1 to 10:
// only 5, 6, 7, 9 and 10 end the wait, only 1 and 8 leave a request, and an
// unknown code changes nothing but still re-evaluates the mute (a game pause
// alone waits for that).
TEST_F(HostChannel, EachCommandCodeActsOnlyAsItsOwnAndUnknownOnesOnlyReevaluateTheMute) {
  const struct {
    int code;
    bool endsWait, menu, restart;
  } codes[] = {
      {-1, false, false, false}, {0, false, false, false},  {1, false, true, false}, {2, false, false, false},
      {3, false, false, false},  {4, false, false, false},  {5, true, false, false}, {6, true, false, false},
      {7, true, false, false},   {8, false, false, true},   {9, true, false, false}, {10, true, false, false},
      {11, false, false, false}, {12, false, false, false},
  };
  for (const auto& c : codes) {
    SCOPED_TRACE("code " + std::to_string(c.code));
    HostReset();
    SetHalvoEdition();
    HostCommand(4);
    ASSERT_TRUE(HostIsWaiting());
    HostCommand(c.code);
    EXPECT_EQ(HostIsWaiting(), !c.endsWait);
    EXPECT_EQ(HostTakeMenuRequest(), c.menu);
    EXPECT_EQ(HostTakeRestartRequest(), c.restart);
  }
  for (int code : {0, 11}) {
    SCOPED_TRACE("code " + std::to_string(code));
    HostReset();
    mVolume = 0.8f;      // as the player set it
    SetCorvexEdition();  // its game pause posts nothing, so nothing re-evaluates the mute
    HostCommand(7);
    ASSERT_FLOAT_EQ(mVolume, 0.8f);
    HostGamePause(true);
    EXPECT_FLOAT_EQ(mVolume, 0.8f);
    HostCommand(code);
    EXPECT_EQ(mVolume, 0.0f);
    HostGamePause(false);
    HostCommand(code);
    EXPECT_FLOAT_EQ(mVolume, 0.8f);
  }
}

TEST_F(HostChannel, HostFlagPostsNothingButActsOnCommands) {
  SetCommandLine("-wnd=77 -xk=1 -corvex");
  SetCorvexEdition();
  HostScoreSubmit(5);
  EXPECT_TRUE(Texts().empty());
  EXPECT_FLOAT_EQ(mVolume, 0.8f);  // the attempt marked the session as started
  HostCommand(1);
  EXPECT_TRUE(HostTakeMenuRequest());
  EXPECT_FALSE(HostTakeMenuRequest());
}

TEST_F(HostChannel, NothingWithoutAnEdition) {
  HostCommand(1);
  HostCommand(4);
  EXPECT_FALSE(HostTakeMenuRequest());
  EXPECT_FALSE(HostIsWaiting());
  HostGameEnd();
  HostSessionReady();
  EXPECT_TRUE(Texts().empty());
}

// Every event's text in each edition, spelled as the page's script expects it.
TEST_F(HostChannel, EditionTexts) {
  const auto sendEach = [] {
    HostSetLevel(3, 2);
    HostSessionReady();
    HostScoreSubmit(1500);
    HostScoreBroadcast(1600);
    HostGoDeluxe();
    HostGameReady("arcade");
    HostGameBreak();
    HostGamePause(true);
    HostMaxLevelReached();
    HostGameEnd();
  };
  SetCorvexEdition();
  sendEach();
  EXPECT_EQ(Texts(), (std::vector<std::string>{
                         "SessionReady(\"<data></data>\")",
                         "ScoreSubmit(\"<game><score>1500</score><time>0</time></game>\")",
                         "ScoreBroadcast(\"<game><score>1600</score><time>0</time></game>\")",
                         "CustomEvent(\"<gamedata>CustomEvent</gamedata>\")",
                         "GameReady(\"<data><mode>arcade</mode></data>\")",
                         "GameBreak(\"<data><breakpoint>1</breakpoint></data>\")",
                         "MaxLevelReached",
                         "GameEnd(\"<gamedata></gamedata>\")",
                     }));
  HostReset();
  HostSetParentWindow(kHost);
  SetHalvoEdition();
  sendEach();
  EXPECT_EQ(Texts(), (std::vector<std::string>{
                         "SessionReady(\"<data></data>\")",
                         "ScoreSubmit(\"<game><score>1500</score><time>0</time><level>3</level><sublevel>2</"
                         "sublevel></game>\")",
                         "ScoreBroadcast(\"<game><score>1600</score><time>0</time></game>\")",
                         "GoDeluxe",
                         "GameReady(\"<data><mode>arcade</mode></data>\")",
                         "GameBreak(\"<data><breakpoint>1</breakpoint></data>\")",
                         "GamePause(\"<data>true</data>\")",
                         "MaxLevelReached",
                         "GameEnd(\"<gamedata></gamedata>\")",
                     }));
}

TEST_F(HostChannel, MuteCommandsMuteAndRestore) {
  SetHalvoEdition();  // no mute before the start here
  HostCommand(2);
  EXPECT_EQ(mVolume, 0.0f);
  HostCommand(3);
  EXPECT_FLOAT_EQ(mVolume, 0.8f);
}

TEST_F(HostChannel, GameStartRestartsTheClockAndTheBreaks) {
  SetCorvexEdition();
  HostCommand(7);
  HostGameBreak();
  HostCommand(6);
  HostGameBreak();
  GetGameClock().SetTime(50000);
  HostCommand(7);
  EXPECT_FALSE(HostIsWaiting());
  EXPECT_FALSE(GetGameClock().IsPaused());
  EXPECT_LT(GetGameClock().GetTime(), 1000u);
  HostGameBreak();
  const auto texts = Texts();
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[1], "GameBreak(\"<data><breakpoint>2</breakpoint></data>\")");
  EXPECT_EQ(texts[2], "GameBreak(\"<data><breakpoint>1</breakpoint></data>\")");
}

// The game's own pause and resume while a wait is open leave the clock
// stopped; the wait's end starts it unless the game is still paused.
TEST_F(HostChannel, APauseDuringAWaitKeepsTheClockStopped) {
  SetCorvexEdition();
  HostCommand(7);
  HostGameBreak();
  ASSERT_TRUE(GetGameClock().IsPaused());
  HostGamePause(true);
  HostGamePause(false);
  EXPECT_TRUE(GetGameClock().IsPaused());
  HostCommand(6);
  EXPECT_FALSE(GetGameClock().IsPaused());
  HostGameBreak();
  HostGamePause(true);
  HostCommand(6);
  EXPECT_TRUE(GetGameClock().IsPaused());
  HostGamePause(false);
  EXPECT_FALSE(GetGameClock().IsPaused());
}

// GameEnd ends the session: the first edition is silent again until the next start.
TEST_F(HostChannel, GameEndMutesUntilTheNextStart) {
  SetCorvexEdition();
  HostCommand(7);
  EXPECT_FLOAT_EQ(mVolume, 0.8f);
  HostGameEnd();
  HostCommand(6);
  EXPECT_FALSE(HostIsWaiting());
  EXPECT_EQ(mVolume, 0.0f);
  HostCommand(7);
  EXPECT_FLOAT_EQ(mVolume, 0.8f);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"GameEnd(\"<gamedata></gamedata>\")"}));
}

}  // namespace
