// The game's event texts as the control rebuilds them from 8-byte pieces, the
// buffer's limit, and the check that only the game's own event texts reach the page.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hostcontrol/MessageChannel.h"

namespace {

using vctl::PieceResult;

uint32_t Word(const char* four) {
  uint32_t w = 0;
  memcpy(&w, four, 4);
  return w;
}

// Feeds `text` and its zero as the game sends it; the results of every piece.
std::vector<PieceResult> Send(vctl::MessageBuffer* buffer, const std::string& text, std::string* out) {
  std::vector<PieceResult> results;
  std::string bytes = text + '\0';
  bytes.resize((bytes.size() + 7) / 8 * 8, 'Z');  // the last piece's tail is junk
  for (size_t at = 0; at < bytes.size(); at += 8)
    results.push_back(vctl::TakeGamePiece(buffer, Word(&bytes[at]), Word(&bytes[at + 4]), out));
  return results;
}

TEST(MessageChannel, PiecesMakeOneText) {
  vctl::MessageBuffer buffer;
  std::string text;
  EXPECT_EQ(vctl::TakeGamePiece(&buffer, Word("MaxL"), Word("evel"), &text), PieceResult::kMore);
  EXPECT_EQ(vctl::TakeGamePiece(&buffer, Word("Reac"), Word("hed\0"), &text), PieceResult::kText);
  EXPECT_EQ(text, "MaxLevelReached");

  // Bytes after the zero are never looked at: the second word of a piece whose
  // first word held the zero is not appended to the next text.
  EXPECT_EQ(vctl::TakeGamePiece(&buffer, Word("Go\0X"), Word("junk"), &text), PieceResult::kText);
  EXPECT_EQ(text, "Go");
  EXPECT_EQ(vctl::TakeGamePiece(&buffer, Word("GoDe"), Word("luxe"), &text), PieceResult::kMore);
  EXPECT_EQ(vctl::TakeGamePiece(&buffer, Word("\0abc"), Word("defg"), &text), PieceResult::kText);
  EXPECT_EQ(text, "GoDeluxe");
  // An empty text is a text.
  EXPECT_EQ(vctl::TakeGamePiece(&buffer, 0, Word("abcd"), &text), PieceResult::kText);
  EXPECT_EQ(text, "");
}

TEST(MessageChannel, BufferLimit) {
  vctl::MessageBuffer buffer;
  std::string text;
  EXPECT_EQ(Send(&buffer, std::string(1023, 'a'), &text).back(), PieceResult::kText);
  EXPECT_EQ(text, std::string(1023, 'a'));
  text.clear();
  EXPECT_EQ(Send(&buffer, std::string(1024, 'b'), &text).back(), PieceResult::kTooLong);
  EXPECT_EQ(text, "");
  EXPECT_EQ(Send(&buffer, std::string(2000, 'c'), &text).back(), PieceResult::kTooLong);
  EXPECT_EQ(Send(&buffer, "SessionReady(\"<data></data>\")", &text).back(), PieceResult::kText);
  EXPECT_EQ(text, "SessionReady(\"<data></data>\")");
}

TEST(MessageChannel, OnlyTheGamesEventTexts) {
  const struct {
    const char* text;
    bool accepted;
  } cases[] = {
      {"ScoreSubmit(\"<game><score>1234</score><time>56</time></game>\")", true},
      {"ScoreSubmit(\"<game><score>-5</score><time>0</time><level>3</level><sublevel>2</sublevel></game>\")",
       true},
      {"GameEnd(\"<gamedata></gamedata>\")", true},
      {"ScoreBroadcast(\"<game><score>100</score><time>12</time></game>\")", true},
      {"MaxLevelReached", true},
      {"GameBreak(\"<data><breakpoint>3</breakpoint></data>\")", true},
      {"GameReady(\"<data><mode>Adventure</mode></data>\")", true},
      {"GameReady(\"<data><mode></mode></data>\")", true},
      {"SessionReady(\"<data></data>\")", true},
      {"GoDeluxe", true},
      {"CustomEvent(\"<gamedata>CustomEvent</gamedata>\")", true},
      {"GamePause(\"<data>true</data>\")", true},
      {"GamePause(\"<data>false</data>\")", true},
      {"ScoreSubmit(\"<game><score>9223372036854775807</score><time>1</time></game>\")", true},
      {"ScoreSubmit(\"<game><score>92233720368547758070</score><time>1</time></game>\")", false},
      {"", false},
      {"alert(1)", false},
      {"SessionReady(\"<data></data>\");alert(1)", false},
      {"GameBreak(\"<data><breakpoint></breakpoint></data>\")", false},
      {"GameBreak(\"<data><breakpoint>1;x</breakpoint></data>\")", false},
      {"GameBreak(\"<data><breakpoint>--1</breakpoint></data>\")", false},
      {"GameReady(\"<data><mode>a\");alert(\"</mode></data>\")", false},
      {"GameReady(\"<data><mode>a b</mode></data>\")", false},
      {"GoDeluxe ", false},
      {"MaxLevelReachedX", false},
      {"GamePause(\"<data>maybe</data>\")", false},
      {"ScoreSubmit(\"<game><score>1</score><time>%ld</time></game>\")", false},
  };
  for (const auto& c : cases) EXPECT_EQ(vctl::IsGameEventText(c.text), c.accepted) << c.text;
}

}  // namespace
