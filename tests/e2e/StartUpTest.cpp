// The first steps of the play-through: the program starts in its titled
// window, the pointer sprite follows the pointer, the first screen hands over
// to the next by name behind the iris, closing the window ends the program at
// once with status 0, and the run leaves no preference or score file.
#include <fstream>
#include <string>

#include "support/GameSession.h"
#include "support/XFloodRun.h"

namespace {

using e2e::GameSession;
using e2e::Shot;

#define SKIP_WITHOUT_DISPLAY(session)                                  \
  if (const std::string why = (session).Unavailable(); !why.empty()) { \
    GTEST_SKIP() << why;                                               \
  }

// The text of a label in the string table's source.
std::string Label(const std::string& label) {
  std::ifstream in(VANTOREL_SOURCE_DIR "/data/base/strings.tsv");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(label + "\t", 0) == 0) return line.substr(label.size() + 1);
  return {};
}

// The iris's seal: the deep red that covers the middle of the display while a
// screen hands over to the next.
// Eight points 15 pixels around the middle (the very middle is where the
// wedges' tips meet, and may stay uncovered).
bool SealShown(const Shot& shot) {
  int red = 0;
  for (const auto& [dx, dy] :
       {std::pair{15, 0}, {11, 11}, {0, 15}, {-11, 11}, {-15, 0}, {-11, -11}, {0, -15}, {11, -11}}) {
    const e2e::Rgb c = shot.At(400 + dx, 300 + dy);
    red += c.r > 50 && c.r > 2 * c.g && c.r > 2 * c.b;
  }
  return red >= 6;
}

TEST(PlayThrough, StartsTitledAndThePointerSpriteFollowsThePointer) {
  GameSession game;
  SKIP_WITHOUT_DISPLAY(game);
  ASSERT_TRUE(game.Start());
  EXPECT_EQ(game.Title(), Label("windowtitle"));
  EXPECT_EQ(game.WindowWidth(), 800);
  EXPECT_TRUE(game.PointerSpriteFollows(200, 200, 520, 380, 30)) << game.Log();
  EXPECT_EQ(game.MissingAssetReport(), "");
}

// The first screen asks for the next by name: the iris closes over it (its
// seal in the middle), and opens again on the new screen.
TEST(PlayThrough, FirstScreenHandsOverByNameBehindTheIris) {
  GameSession game;
  SKIP_WITHOUT_DISPLAY(game);
  ASSERT_TRUE(game.Start());
  ASSERT_EQ(game.WindowWidth(), 800);
  game.MovePointer(60, 60);  // the pointer sprite away from the middle
  ASSERT_TRUE(game.WaitUntil([&] { return SealShown(game.Capture()); }, 30)) << game.Log();
  EXPECT_TRUE(game.WaitUntil([&] { return !SealShown(game.Capture()); }, 10));
  EXPECT_EQ(game.MissingAssetReport(), "");
}

// The program leaves within a second on an idle machine; the bound here only
// tells an end from a hang, since a sanitizer build on a loaded machine is slower.
TEST(PlayThrough, ClosingTheWindowEndsTheProgramPromptly) {
  GameSession game;
  SKIP_WITHOUT_DISPLAY(game);
  ASSERT_TRUE(game.Start());
  ASSERT_TRUE(game.PointerSpriteFollows(300, 300, 450, 250, 30)) << game.Log();
  game.CloseWindow();
  EXPECT_EQ(game.WaitForExit(10.0), 0) << game.Log();
  EXPECT_EQ(game.MissingAssetReport(), "");
  // Profiles, preferences and scores last only for the run.
  EXPECT_EQ(game.ChangedUserFiles(), std::vector<std::string>());
}

TEST(PlayThrough, EndsPromptlyOnSigterm) {
  GameSession game;
  SKIP_WITHOUT_DISPLAY(game);
  ASSERT_TRUE(game.Start());
  ASSERT_TRUE(game.PointerSpriteFollows(300, 300, 450, 250, 30)) << game.Log();
  game.Terminate();
  EXPECT_EQ(game.WaitForExit(10.0), 0) << game.Log();
}

// Another client on the display floods the game's own window with property
// changes or synthetic events: SIGTERM still ends the game within about a
// second (a flood once kept it running for minutes).
TEST(PlayThrough, EndsPromptlyOnSigtermUnderAnXFlood) {
  for (const char* flood : {"properties", "events"}) {
    GameSession game;
    SKIP_WITHOUT_DISPLAY(game);
    ASSERT_TRUE(game.Start()) << flood;
    ASSERT_TRUE(game.PointerSpriteFollows(300, 300, 450, 250, 30)) << flood << "\n" << game.Log();
    const pid_t flooder = testsupport::StartXFlood(game.WindowId(), flood, game.DisplayName());
    game.Pause(2000);
    const pid_t pid = game.Pid();
    game.Terminate();
    const bool ended = testsupport::EndsWithin(pid, 2.0 * testsupport::BuildTimeScale());
    testsupport::StopXFlood(flooder);
    EXPECT_TRUE(ended) << flood;
    EXPECT_EQ(game.WaitForExit(10.0), 0) << flood << "\n" << game.Log();
  }
}

// In test mode the program's own window stands in for the host's; it is
// still destroyed before the engine it leads to (a sanitizer build reports
// any use of the deleted engine and fails the exit status).
TEST(PlayThrough, EndsCleanlyOnSigtermInTestMode) {
  GameSession game;
  SKIP_WITHOUT_DISPLAY(game);
  GameSession::Options options;
  options.args = {"--axtest"};
  options.windowed = false;  // the window keeps the size a host would give it
  ASSERT_TRUE(game.Start(options));
  ASSERT_TRUE(game.WaitForLog("Device identifier", 30)) << game.Log();
  game.Pause(1000);  // into the game's loop
  game.Terminate();
  EXPECT_EQ(game.WaitForExit(10.0), 0) << game.Log();
}

}  // namespace
