// The play-through of the hall of fame against a score server on 127.0.0.1
// (the game reads its address from "hiscoreserver.txt" in its folder): after
// the first adventure level is won, the local table shows the player's row;
// GLOBAL shows the server's list; SUBMIT sends the score once under the typed
// name, and the screen then shows the global list with the player's rank. A
// server that answers with an error, garbage, nothing, or never leaves the
// screen usable with a failure status, and no password reaches the log.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "e2e/ScreenWatch.h"
#include "engine/scores/ScoreProtocolServer.h"
#include "game/frontend/profiles/ProfileManager.h"
#include "support/GameSession.h"
// After Xlib's own headers.
#include <X11/keysym.h>

namespace {

namespace fs = std::filesystem;
using e2e::Box;
using e2e::GameSession;
using e2e::Shot;

constexpr char kScoreType[] = "vantorel_webadventure";

// ---- The way through the first adventure level ----------------------------------------
using e2e::kAimX, e2e::kAimY, e2e::kGameScore, e2e::kNewGameX, e2e::kNewGameY, e2e::kRulesContinueX,
    e2e::kRulesContinueY, e2e::kRulesTop, e2e::kStartAdventureRow, e2e::kStoryPlayX, e2e::kStoryPlayY,
    e2e::kStoryTop;
constexpr Box kDialogButtons{250, 420, 300, 40};
constexpr Box kLeftOfTwo{255, 425, 60, 30};
constexpr int kQuitX = 320, kQuitY = 440;

// ---- The hall of fame --------------------------------------------------------------
constexpr Box kHallTitle{0, 0, 800, 120};
constexpr Box kHeading{130, 137, 266, 30};
constexpr Box kList{90, 222, 380, 280};
constexpr Box kRows[3] = {{100, 229, 320, 26}, {100, 256, 320, 26}, {100, 283, 320, 26}};
// The score of the first row, right-aligned at x 409.
constexpr Box kFirstScore{300, 229, 115, 26};
constexpr Box kInfo{486, 280, 190, 100};
constexpr Box kStatus{305, 550, 194, 50};
constexpr Box kSubmitButton{520, 485, 120, 25};
// The mode arrows either side of the heading.
constexpr int kModeLeftX = 140, kModeRightX = 396, kModeY = 156;
constexpr int kGlobalX = 580, kGlobalY = 576, kSubmitX = 580, kSubmitY = 505, kBackX = 231, kBackY = 576;

// ---- The submission dialog (440 x 465 at (180, 88)) -------------------------------
// The "Player name" label: at rest while the box below it blinks its cursor.
constexpr Box kNameLabel{300, 126, 200, 24};
constexpr Box kLeftButtonOnly{255, 505, 70, 20};  // the submit button's, left of "ok"
constexpr Box kOkButton{345, 505, 110, 20};
constexpr int kDialogSubmitX = 320, kDialogButtonY = 518, kOkX = 405, kCancelX = 475;

int TextPixels(const Shot& shot, const Box& box) {
  return e2e::Count(shot, box, e2e::IsBrownText);
}
int LapisPixels(const Shot& shot, const Box& box) {
  return e2e::Count(shot, box, e2e::IsLapis);
}

int RequestsFor(const ScoreProtocolServer& server, const std::string& action) {
  int n = 0;
  for (const HttpRequestSeen& r : server.Requests())
    n += r.target.find("action=" + action) != std::string::npos ||
         r.body.find("action=" + action) != std::string::npos;
  return n;
}

// The game's folder: the build's assets and the server's address.
class GameFolder {
 public:
  explicit GameFolder(const std::string& serverUrl) {
    std::string folder = (fs::temp_directory_path() / "vantorel-hof-XXXXXX").string();
    if (!mkdtemp(folder.data())) return;
    mPath = folder;
    fs::create_directory_symlink(VANTOREL_BINARY_DIR "/bin/assets", mPath / "assets");
    std::ofstream(mPath / "hiscoreserver.txt") << serverUrl << "\n";
  }
  ~GameFolder() {
    std::error_code ec;
    if (!mPath.empty()) fs::remove_all(mPath, ec);
  }
  const fs::path& Path() const { return mPath; }

 private:
  fs::path mPath;
};

// Clicks a point and waits for the next screen's box to come to rest.
bool ClickToScreen(GameSession& game, int x, int y, const Box& box, Shot* out) {
  game.Click(x, y);
  e2e::ParkPointer(game);
  return e2e::WaitForHandOver(game, box, out);
}

// Shoots until the score grows from 0 (a shot that the game did not take,
// its pointer not yet the aiming circle, is tried again).
bool ScoreAShot(GameSession& game, const Shot& playing) {
  const int zero = e2e::Count(playing, kGameScore, e2e::IsBright);
  for (int attempt = 0; attempt < 3; ++attempt) {
    game.MovePointer(kAimX, kAimY);
    game.Pause(400);
    game.Click(kAimX, kAimY);
    if (game.WaitUntil([&] { return e2e::Count(game.Capture(), kGameScore, e2e::IsBright) > zero + 60; }, 15))
      return true;
  }
  e2e::KeepShot(game.Capture(), "no-score");
  return false;
}

// From the menu through the start dialog, the story and the rules into the
// first adventure level; one shot that scores, the level won with the play
// field's cheat word, and back to the menu by the dialog's quit button.
::testing::AssertionResult WinFirstLevel(GameSession& game, const Shot& menu) {
  Shot shot;
  game.Click(e2e::kMenuX, e2e::kMenuStartY);
  e2e::ParkPointer(game);
  if (!e2e::WaitForChange(game, menu, kStartAdventureRow, &shot, 30))
    return ::testing::AssertionFailure() << "no start dialog";
  if (!ClickToScreen(game, kNewGameX, kNewGameY, kStoryTop, &shot))
    return ::testing::AssertionFailure() << "no story";
  if (!ClickToScreen(game, kStoryPlayX, kStoryPlayY, kRulesTop, &shot))
    return ::testing::AssertionFailure() << "no rules before the first level";
  game.Click(kRulesContinueX, kRulesContinueY);
  e2e::ParkPointer(game);
  if (!e2e::WaitForGameScreen(game, &shot)) return ::testing::AssertionFailure() << "no game";
  if (!ScoreAShot(game, shot)) return ::testing::AssertionFailure() << "no shot scored";
  e2e::ParkPointer(game);
  e2e::Type(game, "zqx");
  if (!game.WaitUntil([&] { return LapisPixels(game.Capture(), kLeftOfTwo) > 500; }, 30) ||
      !e2e::WaitForRest(game, kDialogButtons, 30, &shot))
    return ::testing::AssertionFailure() << "no level-complete dialog";
  if (!ClickToScreen(game, kQuitX, kQuitY, e2e::kMenuTop, &shot))
    return ::testing::AssertionFailure() << "no menu";
  return ::testing::AssertionSuccess();
}

// A session with its score server, through the first level to the hall of
// fame's local table.
class HallOfFame : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = game.Unavailable(); !why.empty()) GTEST_SKIP() << why;
    server = std::make_unique<ScoreProtocolServer>(kDefaultDataKey);
    server->AddRow(kScoreType, {"zed", "g1", "", 2});
    server->AddRow(kScoreType, {"old", "g2", "", 1});
    folder = std::make_unique<GameFolder>(server->Url());
    ASSERT_FALSE(folder->Path().empty());
    GameSession::Options options;
    options.assetFolder = folder->Path();
    options.args = {"-cheat", "-anon", "0"};  // "-anon 0": global tables, with accounts
    ASSERT_TRUE(game.Start(options));
    Shot menu;
    ASSERT_TRUE(e2e::WaitForFirstMenu(game, &menu)) << game.Log();
    ASSERT_TRUE(WinFirstLevel(game, menu)) << game.Log();
    ASSERT_TRUE(ClickToScreen(game, e2e::kMenuX, e2e::kMenuHallOfFameY, kHallTitle, &local))
        << "no hall of fame";
    ASSERT_TRUE(e2e::WaitForRest(game, kList, 30, &local));
    e2e::KeepShot(local, "hall-local");
  }

  // Presses GLOBAL (or LOCAL) and waits until the server has been asked
  // `requests` times in all and the list and status have come to rest.
  bool ToggleList(int requests, Shot* out) {
    game.Click(kGlobalX, kGlobalY);
    e2e::ParkPointer(game);
    return game.WaitUntil([&] { return int(server->Requests().size()) >= requests; }, 30) &&
           e2e::WaitForRest(game, Box{0, 130, 800, 470}, 30, out);
  }

  GameSession game;
  std::unique_ptr<ScoreProtocolServer> server;
  std::unique_ptr<GameFolder> folder;
  Shot local;
};

TEST_F(HallOfFame, GlobalShowsTheServersListAndSubmitSendsTheScoreOnceAndShowsTheRank) {
  // The local table: the player's row, and the offer to submit it.
  EXPECT_GT(TextPixels(local, kRows[0]), 30);
  EXPECT_LT(TextPixels(local, kRows[1]), 5);
  EXPECT_GT(LapisPixels(local, kSubmitButton), 500);

  Shot global, back;
  ASSERT_TRUE(ToggleList(2, &global)) << game.Log();  // the tables, then the scores
  e2e::KeepShot(global, "hall-global");
  EXPECT_EQ(RequestsFor(*server, "tables"), 1);
  EXPECT_EQ(RequestsFor(*server, "get"), 1);
  EXPECT_FALSE(e2e::Same(global, local, kHeading));
  EXPECT_GT(TextPixels(global, kRows[0]), 30);  // "zed" and "old"
  EXPECT_GT(TextPixels(global, kRows[1]), 30);
  EXPECT_LT(TextPixels(global, kRows[2]), 5);
  EXPECT_LT(TextPixels(global, kInfo), 5);  // no rank of the player's yet
  EXPECT_LT(LapisPixels(global, kSubmitButton), 50);

  game.Click(kGlobalX, kGlobalY);  // now LOCAL
  e2e::ParkPointer(game);
  ASSERT_TRUE(e2e::WaitForSame(game, local, kList, 30));
  e2e::KeepShot(game.Capture(), "hall-local-again");
  ASSERT_TRUE(e2e::WaitForSame(game, local, kSubmitButton, 30));

  game.Click(kSubmitX, kSubmitY);
  e2e::ParkPointer(game);
  Shot form, ranked;
  if (!e2e::WaitForChange(game, local, kNameLabel, &form, 30)) {
    e2e::KeepShot(game.Capture(), "no-submit-dialog");
    FAIL() << "no submission dialog";
  }
  e2e::KeepShot(form, "submit-form");
  e2e::Type(game, "tester");
  game.Click(kDialogSubmitX, kDialogButtonY);
  e2e::ParkPointer(game);
  ASSERT_TRUE(game.WaitUntil([&] { return RequestsFor(*server, "submit") == 1; }, 30)) << game.Log();
  // The dialog closes and the screen asks for the tables and scores again.
  ASSERT_TRUE(game.WaitUntil([&] { return RequestsFor(*server, "get") == 2; }, 30)) << game.Log();
  ASSERT_TRUE(e2e::WaitForRest(game, Box{0, 80, 800, 520}, 30, &ranked));
  e2e::KeepShot(ranked, "hall-ranked");
  EXPECT_EQ(RequestsFor(*server, "submit"), 1);

  const auto submitted = server->LastSubmitted();
  EXPECT_EQ(submitted.count("password"), 0u);
  ASSERT_EQ(submitted.count("score"), 1u);
  EXPECT_EQ(submitted.at("type"), kScoreType);
  EXPECT_EQ(submitted.at("name"), "tester");
  EXPECT_GT(std::stoi(submitted.at("score")), 2);
  // The player's row now leads the global list with the score the local
  // table holds, and the info box tells the rank.
  EXPECT_TRUE(e2e::Same(ranked, local, kFirstScore));
  EXPECT_GT(TextPixels(ranked, kRows[2]), 30);
  EXPECT_GT(TextPixels(ranked, kInfo), 100);
  EXPECT_FALSE(e2e::Same(ranked, local, kHeading));
  EXPECT_EQ(game.MissingAssetReport(), "");
}

TEST_F(HallOfFame, AFailingServerLeavesTheScreenUsableWithAFailureStatus) {
  struct Failure {
    const char* what;
    ScoreProtocolServer::Mode mode;
    bool raw;  // the answer is `body`, whatever the mode
    std::string body;
  };
  // A message far longer than the status box still shows, cut to it.
  std::string chatty = "<hiscore><message>";
  for (int i = 0; i < 40; ++i) chatty += "The score server is resting for a while. ";
  chatty += "</message></hiscore>";
  // The status of each failure comes to rest while the local list stays.
  int requests = 0;
  for (const Failure& f : {Failure{"an error", ScoreProtocolServer::Mode::kMessage, false, ""},
                           Failure{"garbage", ScoreProtocolServer::Mode::kMalformed, false, ""},
                           Failure{"nothing", ScoreProtocolServer::Mode::kNormal, true, ""},
                           Failure{"a long message", ScoreProtocolServer::Mode::kNormal, true, chatty}}) {
    if (f.raw)
      server->SetRawAnswer(f.body);
    else
      server->SetMode(f.mode);
    Shot failed;
    ASSERT_TRUE(ToggleList(++requests, &failed)) << f.what;
    e2e::KeepShot(failed, std::string("hall-failed-") + f.what);
    EXPECT_GT(TextPixels(failed, kStatus), 30) << f.what;
    EXPECT_TRUE(e2e::Same(failed, local, kList)) << f.what;
    EXPECT_TRUE(e2e::Same(failed, local, kHeading)) << f.what;
  }

  // The same button then fetches the list from a server that answers.
  server->SetMode(ScoreProtocolServer::Mode::kNormal);
  Shot global;
  requests += 2;
  ASSERT_TRUE(ToggleList(requests, &global));
  EXPECT_FALSE(e2e::Same(global, local, kHeading));
  EXPECT_LT(TextPixels(global, kStatus), 5);

  // In the global list: the other score type (the longer heading, between
  // the mode arrows), then a request that fails there: the list stays and
  // the status tells why, between the bottom buttons.
  Shot adventure, failedGlobal;
  game.Click(kModeLeftX, kModeY);
  e2e::ParkPointer(game);
  ASSERT_TRUE(e2e::WaitForChange(game, global, kHeading, &adventure, 30));
  ASSERT_TRUE(e2e::WaitForRest(game, Box{0, 130, 800, 470}, 30, &adventure));
  e2e::KeepShot(adventure, "hall-global-adventure");
  server->SetMode(ScoreProtocolServer::Mode::kMalformed);
  game.Click(kModeRightX, kModeY);
  e2e::ParkPointer(game);
  ASSERT_TRUE(e2e::WaitForChange(game, adventure, kStatus, &failedGlobal, 30)) << "no failure shown";
  ASSERT_TRUE(e2e::WaitForRest(game, kStatus, 30, &failedGlobal));
  e2e::KeepShot(failedGlobal, "hall-global-failed");
  EXPECT_GT(TextPixels(failedGlobal, kStatus), 30);
  EXPECT_TRUE(e2e::Same(failedGlobal, adventure, kList));
  server->SetMode(ScoreProtocolServer::Mode::kNormal);

  game.Click(kGlobalX, kGlobalY);  // LOCAL
  e2e::ParkPointer(game);
  ASSERT_TRUE(e2e::WaitForSame(game, local, kList, 30));
  ASSERT_TRUE(e2e::WaitForSame(game, local, kSubmitButton, 30));

  // A submission the server refuses (a wrong password) keeps the dialog open
  // with the reason; OK returns to the form, and cancel closes it.
  constexpr char kPassword[] = "s3cretpw";
  server->AddAccount("tester", "another1");
  game.Click(kSubmitX, kSubmitY);
  e2e::ParkPointer(game);
  Shot form, refused, again;
  ASSERT_TRUE(e2e::WaitForChange(game, local, kNameLabel, &form, 30)) << "no submission dialog";
  e2e::Type(game, "tester");
  e2e::Key(game, XK_Tab);
  e2e::Type(game, "tester");
  e2e::Key(game, XK_Tab);
  e2e::Type(game, kPassword);
  game.Click(kDialogSubmitX, kDialogButtonY);
  e2e::ParkPointer(game);
  ASSERT_TRUE(game.WaitUntil([&] { return RequestsFor(*server, "submit") == 1; }, 30)) << game.Log();
  ASSERT_TRUE(game.WaitUntil([&] { return LapisPixels(game.Capture(), kOkButton) > 1000; }, 30));
  ASSERT_TRUE(e2e::WaitForRest(game, Box{180, 88, 440, 465}, 30, &refused));
  e2e::KeepShot(refused, "submit-refused");
  EXPECT_EQ(server->LastSubmitted()["password"], kPassword);  // it went to the server, enciphered
  EXPECT_LT(LapisPixels(refused, kLeftButtonOnly), 50);
  game.Click(kOkX, kDialogButtonY);
  e2e::ParkPointer(game);
  ASSERT_TRUE(game.WaitUntil([&] { return LapisPixels(game.Capture(), kLeftButtonOnly) > 500; }, 30));
  game.Click(kCancelX, kDialogButtonY);
  e2e::ParkPointer(game);
  ASSERT_TRUE(e2e::WaitForSame(game, local, kList, 30)) << "the dialog stayed";
  EXPECT_EQ(RequestsFor(*server, "submit"), 1);

  // A server that never answers: the screen waits with its status until the
  // server goes away, then shows the failure; back still leads to the menu.
  server->SetMode(ScoreProtocolServer::Mode::kStall);
  const int asked = int(server->Requests().size());
  game.Click(kGlobalX, kGlobalY);
  e2e::ParkPointer(game);
  Shot waiting, gone, menu;
  ASSERT_TRUE(game.WaitUntil([&] { return int(server->Requests().size()) > asked; }, 30));
  ASSERT_TRUE(e2e::WaitForRest(game, kStatus, 30, &waiting));
  EXPECT_GT(TextPixels(waiting, kStatus), 30);  // "Connecting to server..."
  server.reset();
  ASSERT_TRUE(e2e::WaitForChange(game, waiting, kStatus, &gone, 30)) << "still waiting";
  e2e::KeepShot(gone, "hall-server-gone");
  EXPECT_GT(TextPixels(gone, kStatus), 30);
  EXPECT_TRUE(e2e::Same(gone, local, kList));
  ASSERT_TRUE(ClickToScreen(game, kBackX, kBackY, e2e::kMenuTop, &menu)) << "back led nowhere";

  EXPECT_EQ(game.Log().find(kPassword), std::string::npos) << game.Log();
  EXPECT_EQ(game.MissingAssetReport(), "");
}

}  // namespace
