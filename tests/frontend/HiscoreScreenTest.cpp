// The hall of fame and the score submission: pages of the local table, names
// cut to their row, the score types, the global list from a score server on
// 127.0.0.1, the best rank, and the submission form with its faults mended
// (one active box, failures shown as failures, no endless rank loop).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "FrontEndFixture.h"
#include "TextFit.h"
#include "engine/scores/ScoreProtocolServer.h"
#include "engine/scores/TZnHiscores.h"
#include "engine/texture/TTexture.h"
#include "game/frontend/dialogs/SubmitDialog.h"
#include "game/frontend/screens/HiscoreScreen.h"
#include "game/frontend/widgets/BoxedText.h"
#include "game/frontend/widgets/CheckBox.h"
#include "game/frontend/widgets/CustomTextEdit.h"
#include "game/frontend/widgets/EditBox.h"
#include "game/frontend/widgets/ImageButton.h"
#include "game/frontend/widgets/LinkButton.h"
#include "game/frontend/widgets/PlainText.h"
#include "game/play/GameHelpers.h"
#include "game/playdraw/GameDrawing.h"
#include "game/playdraw/GameResources.h"
#include "game/playdraw/LaidOutText.h"
#include "ui/text/TTextLayout.h"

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

  // VANTOREL_SCREEN_FRAMES=DIR keeps a frame, for looking at the screen.
  static void KeepFrame(const gfx::ArgbImage& image, const std::string& name) {
    if (const char* folder = std::getenv("VANTOREL_SCREEN_FRAMES"))
      gfx::WritePng(std::string(folder) + "/hiscore_" + name + ".png", image);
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

// What the list draws on each page, read back from the texts it lays out: the
// rank, the name and the grouped score of every row, in rows 27 pixels apart
// from the top of the list, with the arrows that lead on. Lists at, just under
// and just over a multiple of the ten rows of a page, local and global; the
// ranks run on across the pages.
struct ListCase {
  bool global;
  int rows;
};
void PrintTo(const ListCase& c, std::ostream* out) {
  *out << (c.global ? "global, " : "local, ") << c.rows << " rows";
}

class HiscoreRows : public HiscoreTest, public ::testing::WithParamInterface<ListCase> {
 protected:
  // The rows of the list the screen draws, top to bottom, as "rank | name |
  // score"; `tops` gets the top of each. The row font's left-aligned texts (the
  // rank, then the name) and its right-aligned one (the score) drawn at the same
  // height make a row.
  std::vector<std::string> DrawnRows(HiscoreScreen& screen, std::vector<int>* tops) {
    const TTextLayout* left = gRes.fonts[kFontLeft].get();
    const TTextLayout* right = gRes.fonts[kFontRight].get();
    struct Cell {
      bool scoreColumn;
      int x;
      std::string text;
    };
    std::map<int, std::vector<Cell>> byTop;
    WatchLaidOutTexts([&](const LaidOutTextDraw& d) {
      if (d.layout == left || d.layout == right)
        byTop[d.rect.top].push_back({d.layout == right, d.rect.left, d.layout->GetText().CStr()});
    });
    Frame([&] { screen.Draw(); });
    WatchLaidOutTexts(nullptr);
    std::vector<std::string> rows;
    for (auto& [top, cells] : byTop) {
      std::stable_sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) {
        return a.scoreColumn != b.scoreColumn ? b.scoreColumn : a.x < b.x;
      });
      std::string row;
      for (const Cell& cell : cells) row += (row.empty() ? "" : " | ") + cell.text;
      rows.push_back(row);
      tops->push_back(top);
    }
    return rows;
  }
};

// The longest list, best first: scores of one to seven digits, each grouping
// by thousands at its edge (999, 1000; 999999, 1000000).
const struct {
  const char* name;
  int score;
  const char* drawn;
} kListRows[] = {
    {"Ann", 1234567, "1. | Ann | 1,234,567"},
    {"Bo", 1000000, "2. | Bo | 1,000,000"},
    {"Cy", 999999, "3. | Cy | 999,999"},
    {"Di", 123456, "4. | Di | 123,456"},
    {"Ed", 100000, "5. | Ed | 100,000"},
    {"Flo", 99999, "6. | Flo | 99,999"},
    {"Gus", 12345, "7. | Gus | 12,345"},
    {"Hal", 10000, "8. | Hal | 10,000"},
    {"Ivy", 9999, "9. | Ivy | 9,999"},
    {"Jo", 1001, "10. | Jo | 1,001"},
    {"Kay", 1000, "11. | Kay | 1,000"},
    {"Lu", 999, "12. | Lu | 999"},
    {"Max", 500, "13. | Max | 500"},
    {"Ned", 100, "14. | Ned | 100"},
    {"Oz", 99, "15. | Oz | 99"},
    {"Pia", 50, "16. | Pia | 50"},
    {"Quin", 12, "17. | Quin | 12"},
    {"Rae", 10, "18. | Rae | 10"},
    {"Sol", 9, "19. | Sol | 9"},
    {"Tam", 1, "20. | Tam | 1"},
    {"Uma", 0, "21. | Uma | 0"},
};

TEST_P(HiscoreRows, EachPageDrawsItsRowsRanksNamesAndGroupedScores) {
  const auto [global, count] = GetParam();
  ASSERT_LE(count, int(std::size(kListRows)));
  if (global) StartServer();
  AddPlayer("Ann");
  TZnHiscores& store = *profiles->GetHiscores();
  for (int i = 0; i < count; ++i) {
    if (global) {
      server->AddRow("vantorel_webadventure",
                     {kListRows[i].name, "g" + std::to_string(i), "", kListRows[i].score});
    } else {
      // A local row's name is shown without its run number.
      store.SetUserField(TZnHiscores::kPlayerName, (std::string(kListRows[i].name) + " (3)").c_str());
      store.AddScore(kListRows[i].score, false, "", "");
    }
  }
  HiscoreScreen screen;
  if (global) {
    screen.ToggleList();
    TickUntilAnswered(screen);
    ASSERT_EQ(screen.GetServerState(), HiscoreScreen::kShown) << screen.GetStatusText().CStr();
  }
  ASSERT_EQ(screen.IsShowingGlobal(), global);
  const int pages = (count + 9) / 10;
  for (int page = 0; page < pages; ++page) {
    SCOPED_TRACE("page " + std::to_string(page + 1) + " of " + std::to_string(pages));
    ASSERT_EQ(screen.GetPage(), page);
    std::vector<int> tops;
    const std::vector<std::string> drawn = DrawnRows(screen, &tops);
    std::vector<std::string> expected;
    for (int i = page * 10; i < std::min(count, page * 10 + 10); ++i) expected.push_back(kListRows[i].drawn);
    EXPECT_EQ(drawn, expected);
    for (size_t row = 0; row < tops.size(); ++row) EXPECT_EQ(tops[row], 229 + 27 * int(row)) << drawn[row];
    EXPECT_EQ(screen.Button(HiscoreScreen::kPageUp).visible, page > 0);
    EXPECT_EQ(screen.Button(HiscoreScreen::kPageDown).visible, page + 1 < pages);
    if (page + 1 < pages) Press(screen, screen.Button(HiscoreScreen::kPageDown));
  }
}

INSTANTIATE_TEST_SUITE_P(Lists, HiscoreRows,
                         ::testing::Values(ListCase{false, 9}, ListCase{false, 10}, ListCase{false, 11},
                                           ListCase{false, 20}, ListCase{false, 21}, ListCase{true, 9},
                                           ListCase{true, 10}, ListCase{true, 11}, ListCase{true, 20},
                                           ListCase{true, 21}),
                         [](const ::testing::TestParamInfo<ListCase>& info) {
                           return std::string(info.param.global ? "Global" : "Local") +
                                  std::to_string(info.param.rows) + "Rows";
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
  // At a pixel a byte, both edges: a name of 145 pixels is cut, one of 144 is
  // not; the cut keeps the first character that passes 135 pixels.
  auto pixel = [](const TString& s) { return s.Length(); };
  EXPECT_EQ(std::string(FitNameToRow(std::string(144, 'a').c_str(), 145, 135, pixel).CStr()),
            std::string(144, 'a'));
  EXPECT_EQ(std::string(FitNameToRow(std::string(145, 'a').c_str(), 145, 135, pixel).CStr()),
            std::string(136, 'a') + "...");
}

// Control characters become spaces before a name is measured, and a row with
// less room than the usual cut (a wide rank or score beside it) cuts the name
// to the room it has, dots included. Ten pixels a byte.
TEST_F(HiscoreTest, NamesLoseControlCharactersAndAreCutToTheirRoom) {
  auto measure = [](const TString& s) { return s.Length() * 10; };
  const struct {
    const char* name;
    int room;
    const char* fitted;
  } cases[] = {
      {"Ann\nBee", INT_MAX, "Ann Bee"},
      {"a\tb\rc\001d\037e\177f\302\205g\302\237", INT_MAX, "a b c d e f g "},  // C0, DEL, C1
      {"\xC2\xA0x", INT_MAX, "\xC2\xA0x"},  // a no-break space is no control
      {"\n\n\n", INT_MAX, "   "},
      {"abcdefghijklmnopqrst", 170, "abcdefghijklmn..."},  // the usual cut fits
      {"abcdefghijklmnopqrst", 169, "abcdefghijklm..."},
      {"abcdefghijklmnopqrst", 100, "abcdefg..."},
      {"abcdefghijklmn", 140, "abcdefghijklmn"},  // narrower than 145, and it fits
      {"abcdefghijklmn", 139, "abcdefghij..."},
      {"a\nb\ncdefghijklmnopqrst", 60, "a b..."},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 100, "\xC3\xA9\xC3\xA9\xC3\xA9..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(std::string(FitNameToRow(c.name, 145, 135, measure, c.room).CStr()), c.fitted);
  }
}

// Names and table ids from the server are measured exactly as they are drawn:
// markup in them is text, so it can neither hide the name's length (and leave
// it uncut over the score column) nor name a file for the font table to open.
TEST_F(HiscoreTest, OutsideNamesAreMeasuredAsDrawnAndCut) {
  std::string tags, escapes;
  for (int i = 0; i < 20; ++i) tags += "<b>", escapes += "\\";
  const std::string hostile[] = {
      tags,
      "<font face='::/dev/zero'>" + std::string(30, 'W'),
      "<font size='90'>WW</font>",
      escapes,
      std::string(40, '\xFF'),
      std::string(30, 'W'),
  };
  RowTextWidth("x"), TableIdWidth("x");  // the game's own faces are looked up
  const size_t facesBefore = fonts->Size();
  for (const std::string& name : hostile) {
    SCOPED_TRACE(name);
    using Measure = int (*)(const TString&);
    for (auto [measure, limit] :
         {std::pair<Measure, int>{RowTextWidth, 145}, std::pair<Measure, int>{TableIdWidth, 150}}) {
      const TString fitted = FitNameToRow(name.c_str(), limit, limit - 10, measure);
      // Cut after at most one character past the keep width, "..." added.
      EXPECT_LE(measure(fitted), limit + 40);
      // The answer is the escaped text: a layout shows its every character.
      EXPECT_EQ(
          std::string(fitted.CStr()).rfind(PlainTextMarkup(TString(name.substr(0, 3).c_str())).CStr(), 0),
          0u);
    }
  }
  EXPECT_EQ(fonts->Size(), facesBefore);  // no face was looked up for a name
}

// A server's message longer than the status box is cut so that what is shown
// stands inside the box, instead of starting above it and showing nothing.
TEST_F(HiscoreTest, LongServerMessagesAreCutToTheStatusBox) {
  TTextLayout* layout = gRes.fonts[kFontCentred].get();
  ASSERT_NE(layout, nullptr);
  std::string longText;
  for (int i = 0; i < 60; ++i) longText += "The server says hello. ";
  const struct {
    std::string text;
    bool cut;
  } cases[] = {{"Try again later.", false},
               {longText, true},
               {std::string(5000, 'x'), true},
               {"<font size='400'>Big", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    const TString fitted = FitTextToBox(layout, c.text.c_str(), 194, 55, 0.75f, 0);
    EXPECT_STREQ(layout->GetText().CStr(), fitted.CStr());
    EXPECT_GT(layout->GetLineCount(), 0);
    EXPECT_EQ(layout->DrawnLineCount(0.75f, 0, 55), layout->GetLineCount());
    const std::string shown = fitted.CStr();
    EXPECT_EQ(shown.size() > 3 && shown.compare(shown.size() - 3, 3, "...") == 0, c.cut);
    if (!c.cut) {
      EXPECT_STREQ(fitted.CStr(), PlainTextMarkup(c.text.c_str()).CStr());
    }
  }
}

// On the screen, hostile names and a hostile table id stay in their places:
// nothing of them reaches the score column or the table arrows, compared
// with the same list of short, plain texts.
TEST_F(HiscoreTest, HostileServerTextsStayInTheirPlaces) {
  StartServer();
  AddPlayer("Ann");
  auto frame = [&](const std::string& id, const std::vector<std::string>& names) {
    std::string answer = "<hiscore><tables><table table=\"" + id + "\" name=\"t\"/></tables><scores>";
    for (const std::string& name : names) answer += "<score name=\"" + name + "\" score=\"7\" rank=\"1\"/>";
    server->SetRawAnswer(answer + "</scores></hiscore>");
    HiscoreScreen screen;
    screen.ToggleList();
    TickUntilAnswered(screen);
    EXPECT_EQ(screen.GetServerState(), HiscoreScreen::kShown) << screen.GetStatusText().CStr();
    return Frame([&] { screen.Draw(); });
  };
  std::string tags;
  for (int i = 0; i < 20; ++i) tags += "&lt;b&gt;";
  const gfx::ArgbImage plain = frame("all", {"a", "b", "c", "d", "e"});
  const gfx::ArgbImage hostile =
      frame(std::string(40, 'W'), {tags, std::string(40, 'W'), "&lt;font size='90'&gt;WW",
                                   "\xE4\xB8\xAD\xE6\x96\x87", std::string(30, '\xFF')});
  SaveFrame(hostile, "hostile-texts");
  auto differences = [&](int left, int top, int right, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) n += Rgb(plain, x, y) != Rgb(hostile, x, y);
    return n;
  };
  // The names' rows differ (the names are drawn) up to the score column only.
  EXPECT_GT(differences(150, 229, 330, 229 + 27 * 5), 500);
  EXPECT_EQ(differences(340, 229, 800, 229 + 27 * 5), 0);
  // The id is drawn between the arrows, never over them.
  HiscoreScreen probe;
  const ImageButton& left = probe.Button(HiscoreScreen::kTableLeft);
  const ImageButton& right = probe.Button(HiscoreScreen::kTableRight);
  EXPECT_GT(differences(left.x + left.Width(), 174, right.x, 174 + left.Height()), 50);
  EXPECT_EQ(differences(0, 174, left.x + left.Width(), 174 + left.Height()), 0);
  EXPECT_EQ(differences(right.x, 174, 800, 174 + right.Height()), 0);
}

// What a row of the list is drawn as: one text, its lines and its ink.
struct RowCell {
  std::string text;
  int lines = 0;
  textfit::Ink ink;
};

// The texts drawn at each top, left to right: a row's rank, name and score.
std::map<int, std::vector<RowCell>> DrawnCells(const std::function<void()>& draw) {
  std::map<int, std::vector<RowCell>> byTop;
  WatchLaidOutTexts([&](const LaidOutTextDraw& d) {
    RowCell cell;
    cell.text = d.layout->GetText().CStr();
    cell.lines = d.layout->GetLineCount();
    textfit::FitFault(d, &cell.ink);
    byTop[d.rect.top].push_back(cell);
  });
  draw();
  WatchLaidOutTexts(nullptr);
  for (auto& [top, cells] : byTop)
    std::stable_sort(cells.begin(), cells.end(),
                     [](const RowCell& a, const RowCell& b) { return a.ink.left < b.ink.left; });
  return byTop;
}

// A server list of hostile rows as it is drawn: line breaks, tabs and other
// control characters in names and in the table id are spaces, every text
// stays on its one line, and a wide rank or score keeps its room: the name
// starts after the rank and ends before the score, cut to what is left. The
// frame, and then the same list after a failed request, are kept to look at.
TEST_F(HiscoreTest, HostileRowsStayOnOneLineWithRankNameAndScoreApart) {
  StartServer();
  AddPlayer("Ann");
  const std::string longName = "BADNAMEBADNAMEBADNAMEBADNAME";
  const struct {
    std::string name;  // as the answer carries it
    int rank;
    const char* score;
    const char* drawnRank;
    std::string drawnName;  // the whole name, or the start of a cut one
    bool cut;
    const char* drawnScore;
  } rows[] = {
      {"Line&#10;Break", 1, "7", "1.", "Line Break", false, "7"},
      {"Tab&#9;and&#13;CR", 2, "70", "2.", "Tab and CR", false, "70"},
      {"Bell&#7;Esc&#27;Del&#127;", 3, "700", "3.", "Bell Esc Del ", false, "700"},
      {"C1\302\205x&#10;&#10;&#10;y", 4, "7000", "4.", "C1 x   y", false, "7,000"},
      {longName, 1000, "7", "1000.", "BAD", true, "7"},
      {longName, 5, "1234567890", "5.", "BAD", true, "1,234,567,890"},
      {longName, 1000, "2147483647", "1000.", "BAD", true, "2,147,483,647"},
      {"&#10;" + longName, 2147483647, "-2147483648", "2147483647.", " BAD", true, "-2,147,483,648"},
  };
  std::string answer = "<hiscore><tables><table table=\"all&#10;of&#9;them\" name=\"t\"/></tables><scores>";
  for (const auto& row : rows)
    answer += "<score name=\"" + row.name + "\" score=\"" + row.score + "\" rank=\"" +
              std::to_string(row.rank) + "\"/>";
  server->SetRawAnswer(answer + "</scores></hiscore>");
  HiscoreScreen screen;
  screen.ToggleList();
  TickUntilAnswered(screen);
  ASSERT_EQ(screen.GetServerState(), HiscoreScreen::kShown) << screen.GetStatusText().CStr();
  Tick(screen, 200);

  gfx::ArgbImage image;
  const auto cells = DrawnCells([&] { image = DrawScreen(screen); });
  KeepFrame(image, "hostile_rows");
  for (size_t i = 0; i < std::size(rows); ++i) {
    const auto& row = rows[i];
    SCOPED_TRACE(row.drawnRank + std::string(" ") + row.drawnName);
    const auto found = cells.find(229 + 27 * int(i));
    ASSERT_NE(found, cells.end());
    const std::vector<RowCell>& drawn = found->second;
    ASSERT_EQ(drawn.size(), 3u);
    for (const RowCell& cell : drawn) EXPECT_EQ(cell.lines, 1) << cell.text;
    EXPECT_EQ(drawn[0].text, row.drawnRank);
    if (row.cut) {
      EXPECT_EQ(drawn[1].text.rfind(row.drawnName, 0), 0u) << drawn[1].text;
      EXPECT_EQ(drawn[1].text.substr(drawn[1].text.size() - 3), "...");
    } else {
      EXPECT_EQ(drawn[1].text, row.drawnName);
    }
    EXPECT_EQ(drawn[2].text, row.drawnScore);
    // Apart by more than the rounding of the ink's estimate.
    EXPECT_GE(drawn[1].ink.left - drawn[0].ink.right, 3.0f) << drawn[0].text << " | " << drawn[1].text;
    EXPECT_GE(drawn[2].ink.left - drawn[1].ink.right, 3.0f) << drawn[1].text << " | " << drawn[2].text;
  }
  // The table id: one line, its breaks spaces.
  bool idShown = false;
  for (const auto& [top, drawn] : cells)
    for (const RowCell& cell : drawn)
      if (cell.text == "all of them") idShown = cell.lines == 1;
  EXPECT_TRUE(idShown);

  // The next request fails: the list stays, the status says the answer could
  // not be read, whole, in its place between the buttons.
  server->SetMode(ScoreProtocolServer::Mode::kMalformed);
  Press(screen, screen.Button(HiscoreScreen::kModeLeft));
  TickUntilAnswered(screen);
  ASSERT_EQ(screen.GetServerState(), HiscoreScreen::kFailed);
  ASSERT_TRUE(screen.IsShowingGlobal());
  const auto drawn = textfit::WatchTexts([&] { image = DrawScreen(screen); });
  KeepFrame(image, "global_failure");
  const std::string status = PlainTextMarkup(GetText("server answer unreadable")).CStr();
  EXPECT_EQ(std::count_if(drawn.begin(), drawn.end(),
                          [&](const textfit::DrawnText& t) { return t.text == status && t.fault.empty(); }),
            1);
  for (const std::string& fault : textfit::Faults(drawn)) ADD_FAILURE() << fault;
}

// A failed request's status reads whole, in the words of what went wrong: a
// server that cannot be reached, one whose answer cannot be read, one that
// says why.
TEST_F(HiscoreTest, AFailureStatusReadsWholeAndSaysWhatFailed) {
  const std::string noConnection = "Unable to connect to server. Please try again later.";
  const std::string unreadable = GetText("server answer unreadable").CStr();
  ASSERT_NE(unreadable, "server answer unreadable");  // the game's own text
  const struct {
    const char* what;
    ScoreProtocolServer::Mode mode;
    const char* raw;  // the answer's body instead of the mode's, when set
    std::string status;
  } cases[] = {
      {"garbage", ScoreProtocolServer::Mode::kMalformed, nullptr, unreadable},
      {"nothing", ScoreProtocolServer::Mode::kNormal, "", unreadable},
      {"a web page", ScoreProtocolServer::Mode::kNormal, "<html><body>Moved</body></html>", unreadable},
      {"tables but no scores", ScoreProtocolServer::Mode::kNormal,
       "<hiscore><tables><table table=\"all\" name=\"t\"/></tables></hiscore>", unreadable},
      {"a message", ScoreProtocolServer::Mode::kMessage, nullptr, "The server is resting"},
  };
  auto check = [&](HiscoreScreen& screen, const std::string& status, const char* what) {
    SCOPED_TRACE(what);
    screen.ToggleList();
    TickUntilAnswered(screen);
    ASSERT_EQ(screen.GetServerState(), HiscoreScreen::kFailed);
    EXPECT_EQ(std::string(screen.GetStatusText().CStr()), status);
    Tick(screen, 200);
    const auto drawn = textfit::WatchTexts([&] { DrawScreen(screen); });
    const std::string whole = PlainTextMarkup(status.c_str()).CStr();
    EXPECT_EQ(std::count_if(drawn.begin(), drawn.end(),
                            [&](const textfit::DrawnText& t) { return t.text == whole && t.fault.empty(); }),
              1);
  };
  // Nothing listens on the discard port of this machine.
  std::ofstream(root / "cwd" / "hiscoreserver.txt") << "http://127.0.0.1:9/\n";
  profiles = CreateProfileManager();
  {
    HiscoreScreen screen;
    check(screen, noConnection, "no server");
  }
  StartServer();
  for (const auto& c : cases) {
    server->SetMode(c.mode);
    if (c.raw) server->SetRawAnswer(c.raw);
    HiscoreScreen screen;
    check(screen, c.status, c.what);
  }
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
  for (const Case& c :
       {Case{2, "Your Global Rank: 2\nCongratulations!"}, Case{3, "Your Global Rank: 3\nCongratulations!"},
        Case{4, "Your Global Rank: 4\n"}, Case{1, "Your Global Rank: 1\nCongratulations!"},
        Case{0, "Your Global Rank: 0\n"}, Case{-7, "Your Global Rank: -7\n"}}) {
    EXPECT_EQ(std::string(HiscoreScreen::MakeRankText(c.rank).CStr()), c.text) << c.rank;
  }
}

// The player's own row in the server's list gives the rank shown, up to 999;
// from 1000 on no rank is shown.
TEST_F(HiscoreTest, TheOwnGlobalRankIsShownUpTo999) {
  StartServer();
  AddPlayer("Ann");
  const struct {
    int rank;
    const char* info;
  } cases[] = {{998, "Your Global Rank: 998\n"}, {999, "Your Global Rank: 999\n"}, {1000, ""}};
  for (const auto& c : cases) {
    server->SetRawAnswer(
        "<hiscore><tables><table table=\"all\" name=\"t\"/></tables><scores><score name=\"Ann\" "
        "score=\"7\" rank=\"" +
        std::to_string(c.rank) + "\" account=\"true\"/></scores></hiscore>");
    HiscoreScreen screen;
    screen.ToggleList();
    TickUntilAnswered(screen);
    ASSERT_EQ(screen.GetServerState(), HiscoreScreen::kShown) << screen.GetStatusText().CStr();
    EXPECT_EQ(screen.GetBestRank(), c.rank);
    EXPECT_EQ(std::string(screen.GetInfoText().CStr()), c.info) << c.rank;
    // The information's tablet stands only with a rank to show: without one
    // its place is the bare page.
    const gfx::ArgbImage drawn = Frame([&] { screen.Draw(); });
    const gfx::ArgbImage bare =
        Frame([&] { DrawSpriteRotated(TTexture::Get("highscorescreen/back", 0), 400, 300, 1, 1, 0); });
    int differences = 0;
    for (int y = 240; y < 415; ++y)
      for (int x = 476; x < 686; ++x) differences += Rgb(drawn, x, y) != Rgb(bare, x, y);
    if (*c.info)
      EXPECT_GT(differences, 5000) << c.rank;
    else
      EXPECT_EQ(differences, 0) << c.rank;
  }
}

// In each state of the screen every text fits its box, and none runs into
// another or under a shown button (the mode arrows stand either side of the
// list's heading): the local list offering a submission, a server that cannot
// be reached (its message is cut to the status box), the global list.
TEST_F(HiscoreTest, EveryTextFitsItsBoxInEachState) {
  const auto check = [&](HiscoreScreen& screen, const char* state) {
    SCOPED_TRACE(state);
    Tick(screen, 200);  // the screen's fade-in
    gfx::ArgbImage image;
    const auto drawn = textfit::WatchTexts([&] { image = DrawScreen(screen); });
    // VANTOREL_SCREEN_FRAMES=DIR keeps the frame, for the contact sheet of the screens.
    if (const char* folder = std::getenv("VANTOREL_SCREEN_FRAMES")) {
      std::string name = std::string(folder) + "/hiscore_" + state + ".png";
      std::replace(name.begin() + long(std::strlen(folder)), name.end(), ' ', '_');
      gfx::WritePng(name, image);
    }
    for (const std::string& fault : textfit::Faults(drawn)) ADD_FAILURE() << fault;
    for (int b = 0; b < HiscoreScreen::kButtonCount; ++b) {
      const ImageButton& button = screen.Button(b);
      if (!button.visible) continue;
      // A text stands clear of a button's rim, not just off it.
      constexpr int kClearance = 4;
      const TRect area(button.x - kClearance, button.y - kClearance, button.x + button.Width() + kClearance,
                       button.y + button.Height() + kClearance);
      for (const std::string& text : textfit::Covering(drawn, area))
        if (text != button.label.CStr()) ADD_FAILURE() << "\"" << text << "\" runs under button " << b;
    }
  };
  // Nothing listens on the discard port of this machine.
  std::ofstream(root / "cwd" / "hiscoreserver.txt") << "http://127.0.0.1:9/\n";
  profiles = CreateProfileManager();
  {
    HiscoreScreen screen;
    screen.ToggleList();
    TickUntilAnswered(screen);
    ASSERT_EQ(screen.GetServerState(), HiscoreScreen::kFailed);
    check(screen, "unreachable server");
  }
  StartServer();
  AddPlayer("Ann");
  AddLocalScores(3);
  server->AddRow("vantorel_webadventure", {"Zed", "g1", "", 9000});
  {
    HiscoreScreen screen;
    ASSERT_TRUE(screen.Button(HiscoreScreen::kSubmit).visible);
    check(screen, "local list with the submission offer");
    screen.ToggleList();
    TickUntilAnswered(screen);
    ASSERT_EQ(screen.GetServerState(), HiscoreScreen::kShown) << screen.GetStatusText().CStr();
    check(screen, "global list");
    // The other score type, whose heading is the longer one.
    Press(screen, screen.Button(HiscoreScreen::kModeLeft));
    TickUntilAnswered(screen);
    ASSERT_FALSE(screen.IsWebMode());
    check(screen, "global list of the other type");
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
  // The table arrows step through the server's two tables in a ring.
  const std::pair<int, int> steps[] = {
      {HiscoreScreen::kTableLeft, 1}, {HiscoreScreen::kTableRight, 0}, {HiscoreScreen::kTableRight, 1}};
  for (const auto& [button, selected] : steps) {
    Press(screen, screen.Button(button));
    EXPECT_EQ(screen.GetServerState(), HiscoreScreen::kWaitingScores);
    TickUntilAnswered(screen);
    EXPECT_EQ(screen.GetSelectedTable(), selected);
    EXPECT_EQ(screen.GetServerState(), HiscoreScreen::kShown);
  }
  // Back to the local list.
  Press(screen, screen.Button(HiscoreScreen::kGlobalLocal));
  EXPECT_FALSE(screen.IsShowingGlobal());
  EXPECT_EQ(screen.GetServerState(), HiscoreScreen::kIdle);
}

// Before any profile is made, the store files the player's scores under the
// run's label; the rank loop leaves that label, so the score stays offered
// for submission when the local list comes back, and once submitted its rank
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

// Enter stands for the global/local button only: the privacy link the
// pointer rests on does not open its dialog with it.
TEST_F(HiscoreTest, EnterTogglesTheListEvenWithThePointerOnTheLink) {
  StartServer();
  HiscoreScreen screen;
  const LinkButton& link = screen.PrivacyLink();
  screen.MouseMove(link.x + 5, link.y + 5);
  ASSERT_EQ(link.state, 1);
  screen.KeyChar(13);
  Tick(screen, 1);
  EXPECT_EQ(screen.GetDialog(), nullptr);
  EXPECT_EQ(screen.GetServerState(), HiscoreScreen::kWaitingTables);
  TickUntilAnswered(screen);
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
    nameEdit = static_cast<CustomTextEdit*>(edit);
  }
  CustomTextEdit* nameEdit = nullptr;  // owned by the top modal window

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

// With "remember my account" on, the account the store keeps for the player
// fills the boxes; with it off they start empty.
TEST_F(SubmitTest, ARememberedAccountFillsTheAccountBoxes) {
  StartServer();
  AddPlayer("Ann");
  AddLocalScores(1);
  server->AddAccount("ann.m", "s3cret");
  TZnHiscores& store = *profiles->GetHiscores();
  ASSERT_TRUE(store.SubmitScore("ann.m", "s3cret", true));
  PollUntilAnswered(store);
  for (bool remember : {true, false}) {
    profiles->SetRememberAccount(remember);
    SubmitDialog dialog;
    EXPECT_EQ(dialog.RememberBox().checked, remember);
    EXPECT_EQ(std::string(dialog.UserNameBox().text.CStr()), remember ? "ann.m" : "");
    EXPECT_EQ(std::string(dialog.PasswordBox().text.CStr()), remember ? "s3cret" : "");
  }
}

TEST_F(SubmitTest, SubmitIsDisabledWhileBothNameBoxesAreEmpty) {
  SubmitDialog dialog;  // no profile: no player name
  TickDialog(dialog, 1);
  EXPECT_FALSE(dialog.SubmitButton().enabled);
  PressIn(dialog, dialog.SubmitButton());
  EXPECT_EQ(dialog.GetPhase(), SubmitDialog::kForm);
}

// Either name box holding text enables submit, each on its own; emptied
// again, submit is disabled again. A tick reads the boxes' texts after it
// sets submit, so the change shows at the next one.
TEST_F(SubmitTest, EitherNameBoxEnablesSubmitOnItsOwn) {
  const struct {
    int tabs;  // to the box typed into: 0 the player name, 1 the user name
    const char* what;
  } boxes[] = {{0, "player name"}, {1, "user name"}};
  for (const auto& b : boxes) {
    SCOPED_TRACE(b.what);
    SubmitDialog dialog;  // no profile: both boxes start empty
    TickDialog(dialog, 60);
    for (int i = 0; i < b.tabs; ++i) dialog.KeyChar(9);
    nameEdit->SetText("Z");
    TickDialog(dialog, 2);
    const EditBox& typed = b.tabs == 0 ? dialog.PlayerNameBox() : dialog.UserNameBox();
    const EditBox& other = b.tabs == 0 ? dialog.UserNameBox() : dialog.PlayerNameBox();
    ASSERT_EQ(std::string(typed.text.CStr()), "Z");
    ASSERT_TRUE(other.text.IsEmpty());
    EXPECT_TRUE(dialog.SubmitButton().enabled);
    nameEdit->SetText("");
    TickDialog(dialog, 2);
    EXPECT_FALSE(dialog.SubmitButton().enabled);
  }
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

// Without a profile each run files under its own label too: after a game
// over in the second group (a new run, which files the group's starting
// score) the submission offers the new run's entry, its title shows that
// score from the list, and that is the score sent; the old run's higher
// entry stays in the list.
TEST_F(SubmitTest, WithoutAProfileTheNewRunsListedScoreIsShownAndSentAfterAGameOver) {
  StartServer();
  profiles->SetCurrentGameMode(-1);
  profiles->FileScore(9000);     // the first run's levels won
  profiles->SetPrevScore(5000);  // its score at the second group's start
  profiles->IncrementAdvTime();  // the last life lost
  profiles->FileScore(profiles->GetPrevScore());
  HiscoreScreen list;
  ASSERT_EQ(list.GetRowCount(), 2);
  EXPECT_EQ(list.GetScore(0), 9000);
  EXPECT_EQ(list.GetScore(1), 5000);
  EXPECT_TRUE(list.Button(HiscoreScreen::kSubmit).visible);
  SubmitDialog dialog;
  EXPECT_EQ(std::string(dialog.GetTitle().CStr()), std::string(GetText("your score:").CStr()) + "5,000");
  TickDialog(dialog, 60);
  nameEdit->SetText("Zed");  // typed into the player name box
  TickDialog(dialog, 2);
  ASSERT_EQ(std::string(dialog.PlayerNameBox().text.CStr()), "Zed");
  dialog.KeyChar(13);
  ASSERT_EQ(dialog.GetPhase(), SubmitDialog::kResult);
  WaitForResult(dialog);
  EXPECT_EQ(dialog.GetResult(), SubmitDialog::kSucceeded);
  EXPECT_EQ(server->LastSubmitted()["score"], "5000");
}

// A score of 0 earned nothing: an entry of 0 (filed by an earlier version,
// say) is neither praised as a new high score nor offered for submission.
TEST_F(HiscoreTest, AnEntryOfZeroIsNeitherPraisedNorOffered) {
  profiles->SetCurrentGameMode(-1);
  profiles->GetHiscores()->AddScore(0, true, nullptr, nullptr);
  HiscoreScreen screen;
  ASSERT_EQ(screen.GetRowCount(), 1);
  EXPECT_FALSE(screen.Button(HiscoreScreen::kSubmit).visible);
  EXPECT_NE(std::string(screen.GetInfoText().CStr()), std::string(GetText("submit text").CStr()));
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

  // An answer that cannot be read says so, not that there was no connection.
  server->SetMode(ScoreProtocolServer::Mode::kMalformed);
  dialog.KeyChar(13);
  WaitForResult(dialog);
  EXPECT_EQ(dialog.GetResult(), SubmitDialog::kFailed);
  EXPECT_EQ(std::string(dialog.GetStatusText().CStr()), GetText("server answer unreadable").CStr());
  PressIn(dialog, dialog.OkButton());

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
