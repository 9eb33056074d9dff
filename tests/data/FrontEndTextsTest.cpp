// Every text the play and the front end look up is in the built string table:
// the labels their screens name (with the texts those screens give them where
// they give one), the labels the game's sources pass to GetText and
// GetString, and the numbered families. The texts keep the table's rules:
// no lone "%", markup only where meant, the blanks the code relies on, and
// the written texts fit the boxes the screens lay them out in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/files/LogicalNames.h"
#include "engine/files/Package.h"
#include "engine/text/TStringTable.h"
#include "ui/text/TFontTable.h"
#include "ui/text/TTextLayout.h"

namespace {

// A label and, where the screen that shows it gives its text, that text.
struct Label {
  const char* label;
  const char* text;  // null: the text is ours
};

// The labels of the play and the front end, screen by screen.
const Label kLabels[] = {
    // the play: the title, the floating texts, the HUD, the computer's turn
    {"level", "Level"},
    {"combo x", nullptr},
    {"last marble", nullptr},
    {"lives", nullptr},
    {"scores", nullptr},
    {"separator", ","},
    {"power", nullptr},
    {"bonuses", nullptr},
    {"thinking", nullptr},
    {"hint start", nullptr},
    {"hint last ball", "When only one marble is left, the walls become transparent."},
    {"hint last ball off", nullptr},
    {"hint last life", nullptr},
    {"hint challenge start", nullptr},
    {"hint powerbar", nullptr},
    {"hint challenge lost", nullptr},
    {"hint bonus glow", nullptr},
    {"hint black hole", nullptr},
    {"hint teleport", nullptr},
    {"hint bonus nowalls", nullptr},
    {"hint bonus border", nullptr},
    {"hint bonus aim", nullptr},
    {"hint bonus fire", nullptr},
    {"hint bonus flash", nullptr},
    {"hint challenge add", nullptr},
    // the program and the menu
    {"windowtitle", nullptr},
    {"footer", nullptr},
    {"start", "START GAME"},
    {"hall of fame", "HALL OF FAME"},
    {"how to play", "HOW TO PLAY"},
    {"options", "OPTIONS"},
    {"download", "DOWNLOAD"},
    {"more info", "MORE INFO"},
    // the start dialog and the story
    {"adventure", "Adventure"},
    {"arcade", "Arcade"},
    {"new game", "NEW GAME"},
    {"continue", "CONTINUE"},
    {"single game", "SINGLE PLAY"},
    {"challenge", "CHALLENGE"},
    {"back", "BACK"},
    {"play", "PLAY"},
    {"new game string1", "Travel through ancient world and perfect your skills in playing marbles"},
    {"new game string2", "Go back home and start the new adventure"},
    {"continue string", "Continue your way to the victory"},
    {"single string", "Play any game level unlocked in Adventure mode"},
    {"challenge string", "Challenge Masters who you have already defeated"},
    {"location00", "Craftmasters Village"},
    {"location01", "Librarium"},
    {"location02", "Astrologer's House"},
    {"location03", "Amphitheatre"},
    {"location04", "Hippodrome"},
    {"location05", "Pantheon"},
    {"location06", "Academy"},
    {"location07", "Barracks"},
    {"location08", "Consul's Manor"},
    {"location09", "Emperor's Palace"},
    // the game screen, its menu, the level results
    {"menu", "MENU"},
    {"pause", "PAUSE"},
    {"resume", "RESUME"},
    {"try again", "TRY AGAIN"},
    {"game over", "GAME OVER"},
    {"game menu", "GAME MENU"},
    {"help", "HELP"},
    {"quit", "QUIT"},
    {"level complete", "LEVEL COMPLETE"},
    {"score:", "Score:"},
    {"accuracy:", "Accuracy:"},
    {"marbles kept:", "Marbles kept:"},
    {"max combo:", "Max combo:"},
    {"extra bonus:", "Extra bonus:"},
    {"total scores:", "Total score:"},
    // the arcade screen
    {"challenge mode", "CHALLENGE MODE"},
    {"single mode", "SINGLE MODE"},
    {"personal best", "Personal best"},
    {"locked", "LOCKED\nUnlock in Adventure mode"},
    // how to play
    {"close", "CLOSE"},
    {"more", "MORE"},
    {"click", "click"},
    {"game controls", "Game Controls"},
    {"game objects", "Game Objects"},
    {"bonus items", "Bonus items"},
    {"how to play top text page1",
     "The eight marbles at the bottom line of the board are yours; the others are game balls. Your goal is "
     "to hit "
     "off all of the game balls and to keep one or more of your own marbles on the board by the end of each "
     "level."},
    {"page1 line0_0", "Click on a marble to set it as active."},
    {"page1 line0_1", "Click and drag the power bar or use your mouse wheel to adjust shot power."},
    {"page1 line0_2", "Aim at one or more game balls and click to shoot."},
    {"page1 line1_0", "Walls prevent you from hitting game balls directly."},
    {"page1 line1_1", "Black holes will swallow any ball, including your marbles!"},
    {"page1 line1_2", "Teleports take balls from one place to another."},
    {"page2 line0_0", "Glowing balls contain bonuses. Hit them off to see what's inside."},
    {"page2 line0_1", "All walls become transparent so you can reach any game ball on the field."},
    {"page2 line0_2", "You can't hit off your own marbles when this bonus is active."},
    {"page2 line0_3", "Lets you see the trajectory of your marble before you shoot it."},
    {"page2 line1_0", "Your marbles turn into fireballs that burn all other balls in their way."},
    {"page2 line1_1",
     "Your marbles become electrified, so they can hit off game balls without direct contact."},
    {"page2 line1_2", "Gives you an extra marble if you've lost some."},
    {"page2 line1_3", "Gives you an extra life."},
    // options and credits
    {"music volume", "Music Volume"},
    {"sound volume", "Sound Volume"},
    {"mute all sounds", "Mute All Sounds"},
    {"show hints", "Show Hints"},
    {"done", "DONE"},
    {"credits", "CREDITS"},
    {"you marble", "Your Marble"},
    {"credits text", nullptr},
    // more info, the privacy notice, the new-game question
    {"ok", "OK"},
    {"privacy policy", "Privacy Policy"},
    {"become the zidudu vi ridezor", "Become The Zidudu vi Ridezor!"},
    {"upsell text",
     "Play in Adventure or Arcade Mode\n7 power ups!\n3 types of game ball\nChallenging perils like walls, "
     "black "
     "holes, teleports\nPlay 100 games of marbles\n10 Tournaments to play in across the Empire\nCollect 12 "
     "beautiful marbles\n6 medals of achievement displayed in the gallery"},
    {"more info text", nullptr},
    {"privacy policy text", nullptr},
    {"yes", "YES"},
    {"no", "NO"},
    {"start new game", "START NEW GAME"},
    {"new game warning",
     "If you choose to start new game, your current progress will be lost.\nAre you sure?"},
    // high scores and the submission
    {"global web scores", "WEB HIGHSCORES"},
    {"global highscores", "GLOBAL HIGHSCORES"},
    {"local highscores", "LOCAL HIGHSCORES"},
    {"global highscores text",
     "Global high scores allow you to compare your high scores against people across the globe."},
    {"submit text", "You have a new high score! Submit your best local score to the global list!"},
    {"your global rank:", "Your Global Rank: "},
    {"congratulations!", "Congratulations!"},
    {"global", nullptr},
    {"local", nullptr},
    {"submit", "SUBMIT"},
    {"your score:", "Your score: "},
    {"player name", "Player Name"},
    {"your orvane account", "Your Orvane account"},
    {"user name", "User name"},
    {"password", "Password"},
    {"remember my account", "Remember my account"},
    {"cancel", "CANCEL"},
};

// The numbered labels the screens build with printf patterns.
std::vector<std::string> NumberedLabels() {
  std::vector<std::string> labels;
  char name[32];
  for (int i = 0; i < 10; ++i) labels.push_back((std::snprintf(name, sizeof name, "location%02d", i), name));
  for (int i = 0; i <= 10; ++i) labels.push_back((std::snprintf(name, sizeof name, "story%d", i), name));
  for (int page = 1; page <= 2; ++page)
    for (int column = 0; column < 2; ++column)
      for (int row = 0; row < (page == 1 ? 3 : 4); ++row)
        labels.push_back((std::snprintf(name, sizeof name, "page%d line%d_%d", page, column, row), name));
  return labels;
}

class FrontEndTexts : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    BuildNameMap();
    fonts = new TFontTable;
    table = new TStringTable;
    loaded = table->Load("strings.xml");
  }
  static void TearDownTestSuite() {
    delete table;
    delete fonts;
    ClearNameMap();
    ClosePackages();
  }

  // The text with no arguments; "#####" when the lookup fails.
  static std::string Text(const std::string& label) {
    const TString args[5];
    return table->Lookup(TString(label.c_str()), 5, args).CStr();
  }

  static TFontTable* fonts;
  static TStringTable* table;
  static bool loaded;
};

TFontTable* FrontEndTexts::fonts = nullptr;
TStringTable* FrontEndTexts::table = nullptr;
bool FrontEndTexts::loaded = false;

TEST_F(FrontEndTexts, EveryLabelOfTheScreensHasItsText) {
  ASSERT_TRUE(loaded) << "no strings.xml in the asset folder";
  std::set<std::string> seen;
  for (const Label& l : kLabels) {
    SCOPED_TRACE(l.label);
    EXPECT_TRUE(seen.insert(l.label).second) << "listed twice";
    const std::string text = Text(l.label);
    EXPECT_NE(text, "#####");
    EXPECT_FALSE(text.empty());
    if (l.text) {
      EXPECT_EQ(text, l.text) << "the screen gives this text";
    }
  }
  for (const std::string& label : NumberedLabels()) {
    EXPECT_NE(Text(label), "#####") << label;
    seen.insert(label);
  }
  EXPECT_GE(seen.size(), 140u);
}

// The string literals passed straight to GetText( or GetString( in a source.
std::vector<std::string> LiteralLabels(const std::string& source) {
  std::vector<std::string> labels;
  for (const char* call : {"GetText(", "GetString("}) {
    for (size_t at = source.find(call); at != std::string::npos; at = source.find(call, at + 1)) {
      // A whole name: not the tail of a longer one such as MyGetText(.
      if (at > 0 && (std::isalnum(static_cast<unsigned char>(source[at - 1])) || source[at - 1] == '_'))
        continue;
      size_t i = at + std::char_traits<char>::length(call);
      while (i < source.size() && std::isspace(static_cast<unsigned char>(source[i]))) ++i;
      if (i >= source.size() || source[i] != '"') continue;
      std::string label;
      for (++i; i < source.size() && source[i] != '"'; ++i) {
        if (source[i] == '\\' && i + 1 < source.size()) ++i;
        label += source[i];
      }
      labels.push_back(label);
    }
  }
  return labels;
}

// The labels the game's code passes as literals, so a label added to a screen
// later is checked without being listed above.
TEST_F(FrontEndTexts, EveryLabelTheCodeNamesIsInTheTable) {
  ASSERT_TRUE(loaded);
  int files = 0, labels = 0;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(std::string(VANTOREL_SOURCE_DIR) + "/game")) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    std::ifstream in(entry.path());
    std::stringstream code;
    code << in.rdbuf();
    const std::string source = code.str();
    ++files;
    for (const std::string& label : LiteralLabels(source)) {
      ++labels;
      EXPECT_NE(Text(label), "#####") << entry.path().filename().string() << " looks up \"" << label << "\"";
    }
  }
  EXPECT_GT(files, 10);
  EXPECT_GT(labels, 5);  // the play's own look-ups at least
}

TEST_F(FrontEndTexts, TheTextsKeepTheTablesRules) {
  ASSERT_TRUE(loaded);
  std::vector<std::string> all;
  for (const Label& l : kLabels) all.push_back(l.label);
  for (const std::string& label : NumberedLabels()) all.push_back(label);
  for (const std::string& label : all) {
    SCOPED_TRACE(label);
    const std::string text = Text(label);
    // A lone "%" fails the lookup; "%%" is the only percent sign a text may hold.
    EXPECT_EQ(text.find('%'), std::string::npos);
    // "\\" escapes and "<" starts a tag in drawn texts: only the underline is meant.
    EXPECT_EQ(text.find('\\'), std::string::npos);
    for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1))
      EXPECT_TRUE(text.compare(at, 3, "<u>") == 0 || text.compare(at, 4, "</u>") == 0) << text.substr(at, 8);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(text.find('\t'), std::string::npos);
  }
  // The code appends a number straight after these.
  for (const char* label : {"lives", "scores", "combo x"}) {
    const std::string text = Text(label);
    ASSERT_FALSE(text.empty()) << label;
    EXPECT_TRUE(text.back() == ' ' || text.back() == 'x') << label << ": \"" << text << "\"";
  }
  // The code appends the score or the rank after the blank.
  EXPECT_EQ(Text("your score:").back(), ' ');
  EXPECT_EQ(Text("your global rank:").back(), ' ');
  // Line breaks arrive as line feeds; the credits underline their headings.
  auto lines = [](const std::string& s) { return 1 + std::count(s.begin(), s.end(), '\n'); };
  EXPECT_EQ(lines(Text("upsell text")), 8);
  EXPECT_EQ(lines(Text("locked")), 2);
  EXPECT_EQ(lines(Text("new game warning")), 2);
  const std::string credits = Text("credits text");
  EXPECT_GE(std::count(credits.begin(), credits.end(), '\n'), 20);
  EXPECT_NE(credits.find("<u>"), std::string::npos);
  EXPECT_NE(credits.find("licence"), std::string::npos);
  // A blank line before each section holds a space: a line with no character has no height.
  EXPECT_NE(credits.find("\n \n<u>"), std::string::npos) << "a blank line before each section";
  EXPECT_EQ(credits.find("\n\n"), std::string::npos) << "an empty line collapses";
}

// Our own texts fit the boxes the screens lay them out in with the game's
// font (24 pixels): the story box of 659 x 85 with lines 5 pixels closer, the
// more-info and privacy dialogs' 360-pixel boxes above their buttons, and the
// hint bubble's box on the full board.
TEST_F(FrontEndTexts, OurTextsFitTheirBoxes) {
  ASSERT_TRUE(loaded);
  const TColor white(1, 1, 1, 1);
  auto lineCount = [&](const std::string& label, int width, int flags) {
    TTextLayout layout(width, 600, flags, "fonts/garava_small_caps.mvec", 24, white);
    layout.SetText(TString(Text(label).c_str()));
    return layout.GetLineCount();
  };
  ASSERT_TRUE(ResolveName("fonts/garava_small_caps.mvec", true).kind != TResolvedName::kNone);
  for (int i = 0; i <= 10; ++i) {
    const std::string label = "story" + std::to_string(i);
    const int n = lineCount(label, 659, TTextLayout::kCenter | TTextLayout::kMiddle);
    EXPECT_GE(n, 1) << label;
    // Centred on the box's middle by whole 24-pixel lines: the first line
    // starts above the box once the lines are more than 85 pixels high.
    EXPECT_LE(n * 24, 85 + 2 * 3) << label << ": " << n << " lines";
  }
  // Drawn at 0.9 and centred on y 130 of the dialog, with the link at y 227.
  for (const char* label : {"more info text", "privacy policy text"}) {
    const int n = lineCount(label, 360, TTextLayout::kCenter | TTextLayout::kMiddle);
    EXPECT_LE(0.9 * (130 + n * (24 - 3) / 2.0), 222) << label << ": " << n << " lines";
  }
  for (const Label& l : kLabels)
    if (std::string(l.label).rfind("hint ", 0) == 0) {
      // The narrowest bubble is 0.9 of the 547-pixel board wide, 0.26 of it high.
      EXPECT_LE(lineCount(l.label, 492, TTextLayout::kCenter) * 24, 142) << l.label;
    }
  EXPECT_LE(lineCount("footer", 800, TTextLayout::kCenter), 1);
  // The credits scroll in a 340-pixel box, a name a line: none wraps.
  const std::string credits = Text("credits text");
  EXPECT_EQ(lineCount("credits text", 340, TTextLayout::kCenter),
            1 + std::count(credits.begin(), credits.end(), '\n'));
}

}  // namespace
