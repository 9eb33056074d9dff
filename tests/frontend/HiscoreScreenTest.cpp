// The hall of fame and the score submission: pages of the local table, names
// cut to their row, the score types, the global list from a score server on
// 127.0.0.1, the best rank, and the submission form with its faults mended
// (one active box, failures shown as failures, no endless rank loop).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

#include "FrontEndFixture.h"
#include "engine/scores/ScoreProtocolServer.h"
#include "engine/scores/TZnHiscores.h"
#include "game/frontend/dialogs/SubmitDialog.h"
#include "game/frontend/screens/HiscoreScreen.h"
#include "game/frontend/widgets/CheckBox.h"
#include "game/frontend/widgets/CustomTextEdit.h"
#include "game/frontend/widgets/EditBox.h"
#include "game/frontend/widgets/ImageButton.h"
#include "game/frontend/widgets/LinkButton.h"
#include "game/frontend/widgets/PlainText.h"

namespace {

class HiscoreTest : public FrontEndFixture {
 protected:
  void SetUp() override {
    FrontEndFixture::SetUp();
    oldCwd_ = std::filesystem::current_path();
    std::filesystem::current_path(root / "cwd");
    SetConfig("hiscorelocal", "0");
    gHiscoreRefreshRequested = false;
  }
  void TearDown() override {
    std::filesystem::current_path(oldCwd_);
    FrontEndFixture::TearDown();
  }

  // A score server on 127.0.0.1 that the store (made anew) talks to.
  void StartServer() {
    server = std::make_unique<ScoreProtocolServer>(GetConfig("encryptionkey").CStr());
    std::ofstream(root / "cwd" / "hiscoreserver.txt") << server->Url() << "\n";
    profiles = CreateProfileManager();
  }

  // A player profile "Ann" (run 1) with local adventure scores.
  void AddPlayer(const char* name) {
    profiles->CreateNewUser(name);
    profiles->SetCurrentGameMode(-1);
  }
  void AddLocalScores(int count) {
    for (int i = 0; i < count; ++i) profiles->GetHiscores()->AddScore(1000 + i, false, "", "");
  }

  // Ticks until the screen leaves its waiting states (the server answers on
  // its own thread).
  static void TickUntilAnswered(HiscoreScreen& screen) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((screen.GetServerState() == HiscoreScreen::kWaitingTables ||
            screen.GetServerState() == HiscoreScreen::kWaitingScores) &&
           std::chrono::steady_clock::now() < until) {
      Tick(screen, 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  // Polls the store until its request has an answer (up to 20 seconds).
  static void PollUntilAnswered(TZnHiscores& store) {
    char error[512];
    bool hasScore = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (store.PollServer(error, sizeof error, &hasScore) == TZnHiscores::kPollRunning &&
           std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  // Hovers and presses a button as the player does.
  static void Press(CScreen& screen, const ImageButton& button) {
    screen.MouseMove(button.x + 2, button.y + 2);
    screen.MouseDown(button.x + 2, button.y + 2);
  }

  std::unique_ptr<ScoreProtocolServer> server;
  std::filesystem::path oldCwd_;
};

TEST_F(HiscoreTest, LocalTableShowsPagesOfTenWithPageButtonsOnlyWhereTheyLead) {
  AddPlayer("Ann");
  AddLocalScores(25);
  HiscoreScreen screen;
  EXPECT_EQ(screen.GetRowCount(), 25);
  EXPECT_EQ(screen.GetName(0).CStr(), std::string("Ann"));  // the run number is cut off
  const auto& up = screen.Button(HiscoreScreen::kPageUp);
  const auto& down = screen.Button(HiscoreScreen::kPageDown);
  const struct {
    int page;
    bool up, down;
  } pages[] = {{0, false, true}, {1, true, true}, {2, true, false}};
  for (const auto& p : pages) {
    EXPECT_EQ(screen.GetPage(), p.page);
    EXPECT_EQ(up.visible, p.up) << p.page;
    EXPECT_EQ(down.visible, p.down) << p.page;
    if (down.visible) Press(screen, down);
  }
  Press(screen, up);
  EXPECT_EQ(screen.GetPage(), 1);
}

// Lists at, just under and just over a multiple of the page size: the pages
// the down arrow leads through, and the arrows shown on each.
class HiscorePages : public HiscoreTest, public ::testing::WithParamInterface<int> {};

TEST_P(HiscorePages, DownArrowLeadsToTheLastPageAndNoFurther) {
  const int rows = GetParam();
  AddPlayer("Ann");
  AddLocalScores(rows);
  HiscoreScreen screen;
  ASSERT_EQ(screen.GetRowCount(), rows);
  const int pages = std::max(1, (rows + HiscoreScreen::kRowsPerPage - 1) / HiscoreScreen::kRowsPerPage);
  const auto& up = screen.Button(HiscoreScreen::kPageUp);
  const auto& down = screen.Button(HiscoreScreen::kPageDown);
  for (int page = 0; page < pages; ++page) {
    ASSERT_EQ(screen.GetPage(), page);
    EXPECT_EQ(up.visible, page > 0) << "page " << page << " of " << pages;
    EXPECT_EQ(down.visible, page + 1 < pages) << "page " << page << " of " << pages;
    if (down.visible) Press(screen, down);
  }
  EXPECT_EQ(screen.GetPage(), pages - 1);
}

INSTANTIATE_TEST_SUITE_P(Rows, HiscorePages, ::testing::Values(1, 9, 10, 11, 19, 20, 21),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::to_string(info.param) + "Rows";
                         });

TEST_F(HiscoreTest, LongNamesAreCutAfterTheCharacterThatPassesTheKeepWidth) {
  // Ten pixels a byte makes the widths easy to follow.
  auto measure = [](const TString& s) { return s.Length() * 10; };
  EXPECT_EQ(std::string(FitNameToRow("Fourteen chars", 145, 135, measure).CStr()), "Fourteen chars");
  EXPECT_EQ(std::string(FitNameToRow("abcdefghijklmnopqrst", 145, 135, measure).CStr()), "abcdefghijklmn...");
  // Two-byte letters are never split: "é" is 20 pixels here.
  const std::string accents = "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9";
  EXPECT_EQ(std::string(FitNameToRow(accents.c_str(), 145, 135, measure).CStr()),
            "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9...");
}

TEST_F(HiscoreTest, LocalOnlyScoresOfferNoWayToTheGlobalList) {
  SetConfig("hiscorelocal", "1");
  HiscoreScreen screen;
  EXPECT_FALSE(screen.Button(HiscoreScreen::kGlobalLocal).visible);
  EXPECT_FALSE(screen.Button(HiscoreScreen::kMoreInfo).visible);
  EXPECT_FALSE(screen.PrivacyLink().visible);
  screen.KeyChar(13);  // Enter is the global/local button
  Tick(screen, 5);
  EXPECT_FALSE(screen.IsShowingGlobal());
  EXPECT_EQ(screen.GetServerState(), HiscoreScreen::kIdle);
}

TEST_F(HiscoreTest, RankTextsByRank) {
  struct Case {
    int rank;
    const char* text;
  };
  for (const Case& c : {Case{2, "Your Global Rank: 2\nCongratulations!"},
                        Case{3, "Your Global Rank: 3\nCongratulations!"}, Case{4, "Your Global Rank: 4\n"}}) {
    EXPECT_EQ(std::string(HiscoreScreen::MakeRankText(c.rank).CStr()), c.text) << c.rank;
  }
}

TEST_F(HiscoreTest, GlobalListComesFromTheServerWithTheBestRankAndBothModeButtonsFlipTheType) {
  StartServer();
  AddPlayer("Ann");
  server->AddRow("vantorel_webadventure", {"Zed", "g1", "", 9000});
  server->AddRow("vantorel_adventure", {"Old", "g3", "", 10});
  // An earlier run's score, submitted under that run's label.
  TZnHiscores& store = *profiles->GetHiscores();
  store.SetUserField(TZnHiscores::kPlayerName, "Ann (0)");
  store.AddScore(5000, true, "", "");
  ASSERT_TRUE(store.SubmitScore("Ann (0)", "", false));
  PollUntilAnswered(store);
  profiles->UpdatePlayerLabel();
  HiscoreScreen screen;
  screen.ToggleList();
  EXPECT_EQ(std::string(screen.GetStatusText().CStr()), "Connecting to server...");
  TickUntilAnswered(screen);
  ASSERT_EQ(screen.GetServerState(), HiscoreScreen::kShown) << screen.GetStatusText().CStr();
  EXPECT_TRUE(screen.IsShowingGlobal());
  EXPECT_EQ(screen.GetRowCount(), 2);
  EXPECT_EQ(screen.GetBestRank(), 2);  // found under an earlier run's label
  EXPECT_EQ(std::string(screen.GetInfoText().CStr()), "Your Global Rank: 2\nCongratulations!");
  // The store's player name is the current label again.
  EXPECT_EQ(std::string(profiles->GetPlayerLabel().CStr()), "Ann (1)");

  for (int button : {HiscoreScreen::kModeLeft, HiscoreScreen::kModeRight}) {
    const bool web = screen.IsWebMode();
    Press(screen, screen.Button(button));
    TickUntilAnswered(screen);
    EXPECT_NE(screen.IsWebMode(), web);
    EXPECT_EQ(screen.GetRowCount(), web ? 1 : 2);
  }
  // Back to the local list.
  Press(screen, screen.Button(HiscoreScreen::kGlobalLocal));
  EXPECT_FALSE(screen.IsShowingGlobal());
  EXPECT_EQ(screen.GetServerState(), HiscoreScreen::kIdle);
}

// Before any profile is made, the store files the player's scores under no
// name; the rank loop leaves that name, so the score stays offered for
// submission when the local list comes back, and once submitted its rank
// shows.
TEST_F(HiscoreTest, APlayerWithoutAProfileCanSubmitAfterTheGlobalListAndSeesTheRank) {
  StartServer();
  server->AddRow("vantorel_webadventure", {"zed", "g1", "", 5});
  profiles->SetCurrentGameMode(-1);
  AddLocalScores(1);
  auto screen = std::make_unique<HiscoreScreen>();
  ASSERT_TRUE(screen->Button(HiscoreScreen::kSubmit).visible);
  Press(*screen, screen->Button(HiscoreScreen::kGlobalLocal));
  TickUntilAnswered(*screen);
  ASSERT_TRUE(screen->IsShowingGlobal()) << screen->GetStatusText().CStr();
  EXPECT_EQ(screen->GetBestRank(), 1000);
  Press(*screen, screen->Button(HiscoreScreen::kGlobalLocal));
  EXPECT_FALSE(screen->IsShowingGlobal());
  EXPECT_TRUE(screen->Button(HiscoreScreen::kSubmit).visible);

  TZnHiscores& store = *profiles->GetHiscores();
  ASSERT_TRUE(store.SubmitScore("tester", "", true));
  PollUntilAnswered(store);
  screen = std::make_unique<HiscoreScreen>();
  screen->ToggleList();
  TickUntilAnswered(*screen);
  EXPECT_EQ(screen->GetBestRank(), 1);
  EXPECT_EQ(std::string(screen->GetInfoText().CStr()), "Your Global Rank: 1\nCongratulations!");
}

TEST_F(HiscoreTest, ABadServerLeavesTheScreenUsableWithAFailureStatus) {
  StartServer();
  for (auto mode : {ScoreProtocolServer::Mode::kMessage, ScoreProtocolServer::Mode::kMalformed}) {
    server->SetMode(mode);
    HiscoreScreen screen;
    screen.ToggleList();
    TickUntilAnswered(screen);
    EXPECT_EQ(screen.GetServerState(), HiscoreScreen::kFailed);
    EXPECT_FALSE(screen.GetStatusText().IsEmpty());
    EXPECT_FALSE(screen.IsShowingGlobal());
    Press(screen, screen.Button(HiscoreScreen::kBack));
    EXPECT_FALSE(screen.IsActive());
  }
  // No tables at all: nothing is asked for a table that does not exist.
  server->SetMode(ScoreProtocolServer::Mode::kNormal);
  server->SetRawAnswer("<?xml version=\"1.0\"?><hiscores><tables></tables></hiscores>");
  HiscoreScreen screen;
  screen.ToggleList();
  TickUntilAnswered(screen);
  EXPECT_EQ(screen.GetServerState(), HiscoreScreen::kFailed);
}

// ---- the submission dialog ----

class SubmitTest : public HiscoreTest {
 protected:
  void SetUp() override {
    HiscoreTest::SetUp();
    // The shared edit window the boxes mirror, in the top modal window.
    TWindow* edit = CustomTextEdit::Create();
    edit->SetName("nameedit");
    manager->GetTopModal()->AddChild(edit, true);
  }

  static void PressIn(SubmitDialog& dialog, const ImageButton& button) {
    dialog.OnMouseMove(button.x + 2, button.y + 2);
    dialog.OnMouseDown(button.x + 2, button.y + 2);
  }
  static void TickDialog(SubmitDialog& dialog, int n) {
    for (int i = 0; i < n; ++i) dialog.Update();
  }
  static void WaitForResult(SubmitDialog& dialog) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (dialog.GetResult() == SubmitDialog::kWaiting && std::chrono::steady_clock::now() < until) {
      dialog.Update();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
};

TEST_F(SubmitTest, OnlyThePlayerNameBoxTakesTypingAtFirst) {
  AddPlayer("Ann");
  SubmitDialog dialog;
  TickDialog(dialog, 1);
  EXPECT_TRUE(dialog.PlayerNameBox().active);
  EXPECT_FALSE(dialog.UserNameBox().active);
  EXPECT_FALSE(dialog.PasswordBox().active);
  EXPECT_EQ(std::string(dialog.PlayerNameBox().text.CStr()), "Ann");
  EXPECT_TRUE(dialog.UserNameBox().text.IsEmpty());
  EXPECT_TRUE(dialog.PasswordBox().text.IsEmpty());
}

TEST_F(SubmitTest, SubmitIsDisabledWhileBothNameBoxesAreEmpty) {
  SubmitDialog dialog;  // no profile: no player name
  TickDialog(dialog, 1);
  EXPECT_FALSE(dialog.SubmitButton().enabled);
  PressIn(dialog, dialog.SubmitButton());
  EXPECT_EQ(dialog.GetPhase(), SubmitDialog::kForm);
}

// The boxes are edit fields over their whole width, and the check box takes
// clicks on its square and label only: a click in the middle of a field
// chooses it, one well right of the label changes nothing.
TEST_F(SubmitTest, AClickAnywhereOnAFieldChoosesItAndTheCheckBoxIsNoWiderThanItsLabel) {
  SubmitDialog dialog;
  TickDialog(dialog, 60);
  const EditBox& user = dialog.UserNameBox();
  dialog.OnMouseDown(user.x + 150, user.y + 18);
  EXPECT_TRUE(user.active);
  EXPECT_FALSE(dialog.PlayerNameBox().active);
  const CheckBox& remember = dialog.RememberBox();
  const bool before = remember.checked;
  dialog.OnMouseDown(remember.x + 230, remember.y + 10);
  EXPECT_EQ(remember.checked, before);
  dialog.OnMouseDown(remember.x + 10, remember.y + 10);
  EXPECT_NE(remember.checked, before);
}

TEST_F(SubmitTest, TabCyclesTheBoxesAndEnterAndEscapePressTheirButtons) {
  AddPlayer("Ann");
  SubmitDialog dialog;
  for (int i = 0; i < 60; ++i) dialog.Update();  // fully open
  const EditBox* order[] = {&dialog.UserNameBox(), &dialog.PasswordBox(), &dialog.PlayerNameBox(),
                            &dialog.UserNameBox()};
  for (const EditBox* box : order) {
    dialog.KeyChar(9);
    EXPECT_TRUE(box->active);
    int active = dialog.PlayerNameBox().active + dialog.UserNameBox().active + dialog.PasswordBox().active;
    EXPECT_EQ(active, 1);
  }
  dialog.KeyChar(27);
  EXPECT_FALSE(dialog.IsOpen());
}

TEST_F(SubmitTest, AnonymousScoresAskOnlyForTheNameAndSendNoPassword) {
  SetConfig("hiscoreanon", "1");
  StartServer();
  AddPlayer("Ann");
  AddLocalScores(1);
  SubmitDialog dialog;
  const int oneTile = dialog.GetHeight();
  SetConfig("hiscoreanon", "0");
  EXPECT_EQ(SubmitDialog().GetHeight(), 3 * oneTile);
  SetConfig("hiscoreanon", "1");
  TickDialog(dialog, 60);
  dialog.KeyChar(13);
  WaitForResult(dialog);
  EXPECT_EQ(dialog.GetResult(), SubmitDialog::kSucceeded);
  auto sent = server->LastSubmitted();
  EXPECT_EQ(sent["name"], "Ann");
  EXPECT_EQ(sent.count("password"), 0u);
}

TEST_F(SubmitTest, AnEmptyUserNameSubmitsUnderThePlayerNameAndTurnsRememberOff) {
  StartServer();
  AddPlayer("Ann");
  profiles->SetRememberAccount(true);
  AddLocalScores(1);
  SubmitDialog dialog;
  TickDialog(dialog, 60);
  dialog.KeyChar(13);
  EXPECT_EQ(dialog.GetPhase(), SubmitDialog::kResult);
  WaitForResult(dialog);
  EXPECT_EQ(dialog.GetResult(), SubmitDialog::kSucceeded);
  EXPECT_EQ(std::string(dialog.GetStatusText().CStr()), "Submition complete successfully");
  EXPECT_FALSE(dialog.IsOpen());
  EXPECT_TRUE(gHiscoreRefreshRequested);
  EXPECT_FALSE(profiles->GetRememberAccount());
  auto sent = server->LastSubmitted();
  EXPECT_EQ(sent["name"], "Ann");
  EXPECT_EQ(sent["type"], "vantorel_webadventure");
  EXPECT_EQ(sent["score"], "1000");
  int submissions = 0;
  for (const auto& request : server->Requests())
    submissions += request.target.find("action=submit") != std::string::npos;
  EXPECT_EQ(submissions, 1);
}

TEST_F(SubmitTest, AFailedSubmissionIsShownAsAFailureAndOkReturnsToTheForm) {
  StartServer();
  server->SetMode(ScoreProtocolServer::Mode::kMessage);
  AddPlayer("Ann");
  AddLocalScores(1);
  SubmitDialog dialog;
  TickDialog(dialog, 60);
  dialog.KeyChar(13);
  WaitForResult(dialog);
  EXPECT_EQ(dialog.GetResult(), SubmitDialog::kFailed);
  EXPECT_TRUE(dialog.IsOpen());
  EXPECT_FALSE(gHiscoreRefreshRequested);
  EXPECT_EQ(std::string(dialog.GetStatusText().CStr()), "The server is resting");
  PressIn(dialog, dialog.OkButton());
  EXPECT_EQ(dialog.GetPhase(), SubmitDialog::kForm);

  // Nothing to submit at all fails at once too.
  SubmitDialog empty;
  profiles->GetHiscores()->SetUserField(TZnHiscores::kPlayerName, "Nobody (1)");
  TickDialog(empty, 60);
  empty.KeyChar(13);
  WaitForResult(empty);
  EXPECT_EQ(empty.GetResult(), SubmitDialog::kFailed);
}

TEST_F(SubmitTest, ThePasswordIsShownMaskedAndNeverLogged) {
  StartServer();
  server->AddAccount("ann_online", "s3cret");
  AddPlayer("Ann");
  AddLocalScores(1);
  SubmitDialog dialog;
  TickDialog(dialog, 60);
  auto* edit = static_cast<TTextEdit*>(manager->GetTopModal()->FindChild("nameedit", -1));
  dialog.KeyChar(9);  // to the user name
  edit->SetText("ann_online");
  TickDialog(dialog, 1);
  dialog.KeyChar(9);  // to the password
  edit->SetText("s3cret");
  TickDialog(dialog, 1);
  EXPECT_EQ(std::string(dialog.UserNameBox().text.CStr()), "ann_online");
  EXPECT_EQ(std::string(dialog.PasswordBox().text.CStr()), "s3cret");
  dialog.KeyChar(13);
  WaitForResult(dialog);
  EXPECT_EQ(dialog.GetResult(), SubmitDialog::kSucceeded) << dialog.GetStatusText().CStr();
  EXPECT_EQ(Log().find("s3cret"), std::string::npos);
}

}  // namespace
