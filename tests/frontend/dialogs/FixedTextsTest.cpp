// Every text the front end draws in a fixed box fits it: each screen and
// dialog is drawn with the real game font, and every text it lays out is
// checked as it is drawn (the box, scale and spacing are the ones the screen
// passes, so a change to any of them is checked too). A line may not be wider
// than its box or run off the screen, every line must be drawn (the layout
// silently leaves out a line below the box), and the last line must end inside
// the box's height.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "DialogFixture.h"
#include "engine/services/Settings.h"
#include "game/frontend/screens/GameScreen.h"
#include "game/frontend/screens/HiscoreScreen.h"
#include "game/frontend/screens/HowToPlayScreen.h"
#include "game/frontend/screens/ScreenFactory.h"
#include "game/playdraw/LaidOutText.h"
#include "ui/text/TTextLayout.h"

namespace {

// Pixels a drawn line may reach past its box: the layout rounds positions to
// whole pixels and the line height holds room for descenders.
constexpr float kSlack = 1.5f;

struct Ink {
  float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
  void Add(float l, float t, float r, float b) {
    left = std::min(left, l), top = std::min(top, t), right = std::max(right, r),
    bottom = std::max(bottom, b);
  }
  bool Meets(const Ink& o) const {
    return left < o.right - kSlack && o.left < right - kSlack && top < o.bottom - kSlack &&
           o.top < bottom - kSlack;
  }
};

// What is wrong with a drawn text, or "" when it fits; `ink` gets where its
// lines are drawn, in screen pixels.
std::string FitFault(const LaidOutTextDraw& d, Ink* ink) {
  const TTextLayout& layout = *d.layout;
  std::ostringstream fault;
  const float s = d.scale;
  const int boxW = layout.GetBoxWidth(), boxH = layout.GetBoxHeight();
  const float rectH = float(d.rect.bottom - d.rect.top);
  const int viewW = d.viewport.right - d.viewport.left, viewH = d.viewport.bottom - d.viewport.top;
  // Where the layout starts its first line, as its Draw does.
  float yOffset = 0, vShift = 0;
  if (layout.GetFlags() & TTextLayout::kMiddle) {
    yOffset = float(boxH / 2);
    vShift = -float(layout.GetTotalHeight()) / 2.0f;
  } else if (layout.GetFlags() & TTextLayout::kBottom) {
    yOffset = float(boxH);
    vShift = -float(layout.GetTotalHeight());
  }
  float runningY = s * vShift + yOffset;
  const auto& lines = layout.Lines();
  const size_t first = size_t(std::max(0.0f, layout.GetFirstLine()));
  for (size_t i = first; i < lines.size(); ++i) {
    const TTextLine& line = *lines[i];
    if (line.runs.empty() || line.runs.back().xEnd <= line.runs.front().xStart) {
      runningY += float(line.height + d.spacing);
      continue;
    }
    const float drawnBottom = runningY + s * float(layout.GetFontSize());
    if (drawnBottom > rectH || drawnBottom < 0) {
      fault << "line " << i + 1 << " of " << lines.size() << " is left out below its box; ";
      break;
    }
    const float left =
        float(d.rect.left) + float(line.x) + s * (line.xShift + float(line.runs.front().xStart));
    const float right = float(d.rect.left) + float(line.x) + s * (line.xShift + float(line.runs.back().xEnd));
    const float top = float(d.rect.top) + s * runningY;
    const float bottom = top + s * float(line.height);
    // The box drawn at the scale, about the point its lines are aligned on.
    const int flags = layout.GetFlags();
    const float anchor = flags & TTextLayout::kCenter ? 0.5f : flags & TTextLayout::kRight ? 1.0f : 0.0f;
    const float boxLeft = float(d.rect.left) + anchor * float(boxW) * (1 - s);
    const float boxRight = boxLeft + s * float(boxW);
    if (left < boxLeft - kSlack || right > boxRight + kSlack)
      fault << "line " << i + 1 << " spans " << left << ".." << right << " out of its box " << boxLeft << ".."
            << boxRight << "; ";
    // A line wholly outside the view is clipped away unseen; one partly in it is cut.
    const bool seen = right > 0 && left < float(viewW) && bottom > 0 && top < float(viewH);
    if (seen && (left < -kSlack || right > float(viewW) + kSlack))
      fault << "line " << i + 1 << " spans " << left << ".." << right << " off the " << viewW
            << "-pixel view; ";
    // The line's top holds room above the capitals, its foot room for descenders.
    if (top < float(d.rect.top) - kSlack - 0.15f * s * float(line.height) ||
        bottom > float(d.rect.top + boxH) + kSlack * s + 0.25f * s * line.height)
      fault << "line " << i + 1 << " spans y " << top << ".." << bottom << " out of its box " << d.rect.top
            << ".." << d.rect.top + boxH << "; ";
    if (seen && (top < -kSlack || bottom > float(viewH) + kSlack))
      fault << "line " << i + 1 << " spans y " << top << ".." << bottom << " off the " << viewH
            << "-pixel view; ";
    // The glyphs fill about the line's upper four fifths.
    ink->Add(left + float(d.viewport.left), top + float(d.viewport.top), right + float(d.viewport.left),
             top + 0.8f * s * float(line.height) + float(d.viewport.top));
    runningY += float(line.height + d.spacing);
  }
  return fault.str();
}

struct TextCase {
  const char* name;
  // Sets the screen (and its dialog) up; the fixture then draws it once.
  std::function<std::unique_ptr<CScreen>(DialogFixture&)> open;
};

class FixedTexts : public DialogFixture, public ::testing::WithParamInterface<TextCase> {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    SetConfig("version", "1.0");
  }
  void TearDown() override {
    WatchLaidOutTexts(nullptr);
    DialogFixture::TearDown();
  }

 public:
  // A screen from the table, its fade-in done.
  std::unique_ptr<CScreen> ScreenOf(const char* name, int argument) {
    std::unique_ptr<CScreen> s = MakeScreenByName(name, argument);
    if (s) Tick(*s, 120);
    return s;
  }
  // A dialog fully open over the plain screen.
  std::unique_ptr<CScreen> DialogOf(const char* name, int argument, int ticks = 0) {
    screen->RequestDialog(name, argument);
    Tick(*screen, kOpenTicks + ticks);
    return std::move(screen);
  }
};

TEST_P(FixedTexts, EveryTextFitsItsBox) {
  std::unique_ptr<CScreen> shown = GetParam().open(*this);
  ASSERT_TRUE(shown);
  std::vector<std::string> faults;
  std::vector<std::pair<std::string, Ink>> drawn;
  WatchLaidOutTexts([&](const LaidOutTextDraw& d) {
    if (d.toTexture) return;
    const std::string text = d.layout->GetText().CStr();
    Ink ink;
    const std::string fault = FitFault(d, &ink);
    if (!fault.empty()) faults.push_back("\"" + text + "\": " + fault);
    drawn.emplace_back(text, ink);
  });
  const gfx::ArgbImage image = DrawScreen(*shown);
  WatchLaidOutTexts(nullptr);
  EXPECT_GT(drawn.size(), 0u);
  // No two texts run into each other (a button draws its label twice, a
  // pixel apart, as its shadow).
  for (size_t i = 0; i < drawn.size(); ++i)
    for (size_t j = i + 1; j < drawn.size(); ++j)
      if (drawn[i].first != drawn[j].first && drawn[i].second.Meets(drawn[j].second))
        faults.push_back("\"" + drawn[i].first + "\" runs into \"" + drawn[j].first + "\"");
  for (const std::string& fault : faults) ADD_FAILURE() << fault;
  if (!faults.empty()) SaveFrame(image, GetParam().name);
  // VANTOREL_SCREEN_FRAMES=DIR keeps every frame, for a contact sheet.
  if (const char* folder = std::getenv("VANTOREL_SCREEN_FRAMES"))
    gfx::WritePng(std::string(folder) + "/" + GetParam().name + ".png", image);
}

const TextCase kCases[] = {
    {"menu", [](DialogFixture& f) { return static_cast<FixedTexts&>(f).ScreenOf("MenuScreen", 0); }},
    {"howtoplay1",
     [](DialogFixture& f) { return static_cast<FixedTexts&>(f).ScreenOf("HowToPlayScreen", 0); }},
    {"howtoplay2",
     [](DialogFixture& f) {
       return static_cast<FixedTexts&>(f).ScreenOf("HowToPlayScreen", HowToPlayScreen::kSecondPage);
     }},
    {"moreinfo", [](DialogFixture& f) { return static_cast<FixedTexts&>(f).ScreenOf("MoreInfoScreen", 0); }},
    {"arcade_single",
     [](DialogFixture& f) { return static_cast<FixedTexts&>(f).ScreenOf("ArcadeScreen", 0); }},
    {"arcade_challenge",
     [](DialogFixture& f) { return static_cast<FixedTexts&>(f).ScreenOf("ArcadeScreen", 1); }},
    {"hiscore", [](DialogFixture& f) { return static_cast<FixedTexts&>(f).ScreenOf("HiscoreScreen", 0); }},
    {"story", [](DialogFixture& f) { return static_cast<FixedTexts&>(f).ScreenOf("StoryScreen", 0); }},
    {"options", [](DialogFixture& f) { return static_cast<FixedTexts&>(f).DialogOf("OptionsDialog", 0); }},
    {"start", [](DialogFixture& f) { return static_cast<FixedTexts&>(f).DialogOf("StartDialog", 0); }},
    {"gamemenu", [](DialogFixture& f) { return static_cast<FixedTexts&>(f).DialogOf("GameMenuDialog", 0); }},
    {"moreinfo_dialog",
     [](DialogFixture& f) { return static_cast<FixedTexts&>(f).DialogOf("MoreInfoDialog", 0); }},
    {"policy", [](DialogFixture& f) { return static_cast<FixedTexts&>(f).DialogOf("PolicyDialog", 0); }},
    {"newgame", [](DialogFixture& f) { return static_cast<FixedTexts&>(f).DialogOf("YesNoDialog", 1); }},
    {"submit", [](DialogFixture& f) { return static_cast<FixedTexts&>(f).DialogOf("SubmitDialog", 0); }},
    {"levelcomplete",
     [](DialogFixture& f) { return static_cast<FixedTexts&>(f).DialogOf("LevelCompleteDialog", 0, 600); }},
};

INSTANTIATE_TEST_SUITE_P(Screens, FixedTexts, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TextCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
