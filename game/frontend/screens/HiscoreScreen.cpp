#include "game/frontend/screens/HiscoreScreen.h"

#include <algorithm>
#include <cstring>

#include "engine/core/TRect.h"
#include "engine/scores/TZnHiscores.h"
#include "engine/services/Settings.h"
#include "engine/texture/TTexture.h"
#include "game/frontend/profiles/ProfileManager.h"
#include "game/frontend/screens/CentredText.h"
#include "game/frontend/screens/ScreenFactory.h"
#include "game/frontend/widgets/BoxedText.h"
#include "game/frontend/widgets/ColorTable.h"
#include "game/frontend/widgets/ImageButton.h"
#include "game/frontend/widgets/LinkButton.h"
#include "game/frontend/widgets/PlainText.h"
#include "game/play/GameHelpers.h"
#include "game/playdraw/GameDrawing.h"
#include "game/playdraw/GameResources.h"
#include "ui/text/TTextLayout.h"

bool gHiscoreRefreshRequested = false;

namespace {

constexpr int kNameBytes = 64;
constexpr float kRowScale = 0.9f;
// A row's columns: the rank from x 116, the name from x 150 (cut from 145
// pixels wide on, to about 135), the score ending at x 409. A wide rank or
// score keeps its room, this far from the name, and the name gets what is left.
constexpr int kRankX = 116, kNameX = 150, kScoreRight = 409, kColumnGap = 6;
constexpr int kNameLimit = 145, kNameKeep = 135;
// The list's heading stands between the mode arrows, this far from each.
constexpr int kHeadingX = 130, kHeadingWidth = 266, kArrowClearance = 6;
// The status line between the bottom buttons: 194 x 55 on screen, centred at
// x 402, at scale 0.75 and, for a longer message, smaller down to 0.6.
constexpr int kStatusCentreX = 305 + 194 / 2, kStatusY = 550, kStatusWidth = 194, kStatusHeight = 55;
constexpr float kStatusScale = 0.75f, kStatusMinScale = 0.6f;
// The centre of the information's tablet, round its 190 x 100 text box.
constexpr int kInfoTabletX = 580, kInfoTabletY = 330;
const TColor kBrown(115 / 255.0f, 54 / 255.0f, 15 / 255.0f, 1.0f);

// Game texture indexes of the screen's buttons.
constexpr int kTexButton = 12;
constexpr int kTexUp = 70, kTexDown = 71, kTexLeft = 72, kTexRight = 73, kTexModeLeft = 75,
              kTexModeRight = 76;

bool HiscoreLocal() {
  return IsEnabled("hiscorelocal");
}
bool HiscoreAnon() {
  return IsEnabled("hiscoreanon");
}
// SUBMIT is offered, and the new high score praised, for the player's
// unsubmitted local score only when it has points.
bool HasScoreToSubmit() {
  ProfileManager* profiles = GetProfileManager();
  return profiles && profiles->HasScoreToSubmit();
}

void Show(ImageButton& button, bool shown) {
  button.visible = shown;
}

// What the status says of a failed request: the store's text, unless the
// server answered with something that could not be read, for which the store
// gives the no-connection text.
TString FailureText(const TZnHiscores& scores, const char* error) {
  return scores.LastAnswerUnreadable() ? GetText("server answer unreadable") : TString(error);
}

}  // namespace

// Width in pixels of a markup text drawn with `layout` at `scale`.
static int DrawnTextWidth(TTextLayout* layout, const TString& drawn, float scale) {
  if (!layout) return 0;
  layout->SetSize(800, 600);
  layout->SetText(drawn);
  TRect bounds;
  layout->GetBounds(&bounds);
  return int(float(bounds.right - bounds.left) * scale);
}

int RowTextWidth(const TString& drawn) {
  return DrawnTextWidth(gRes.fonts[kFontLeft].get(), drawn, kRowScale);
}

int TableIdWidth(const TString& drawn) {
  return DrawnTextWidth(gRes.fonts[kFontCentred].get(), drawn, 1.0f);
}

TString FitNameToRow(const TString& name, int limit, int keep, int (*measure)(const TString&), int room) {
  // Every width is taken of the text exactly as it is drawn: valid UTF-8 with
  // its markup characters escaped, so a name can neither hide its length in
  // tags nor reach a font file through one; a control character (a line
  // break above all) is a space, so the name stays on its one line.
  const TString valid = SpaceOutControls(MakeValidUtf8(name));
  const TString whole = PlainTextMarkup(valid);
  const int wholeWidth = measure(whole);
  if (wholeWidth < limit && wholeWidth <= room) return whole;
  const char* s = valid.CStr();
  const int length = valid.Length();
  auto start = [&](int end) { return PlainTextMarkup(TString(s, unsigned(end))); };
  auto next = [&](int end) {
    ++end;
    while (end < length && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) ++end;
    return end;
  };
  int end = 0;
  while (end < length) {
    end = next(end);
    if (measure(start(end)) > keep) break;
  }
  const TString cut = start(end) + "...";
  if (measure(cut) <= room) return cut;
  // Narrower than the cut: the longest start that fits with its dots.
  int fits = 0;
  for (int e = next(0); e <= length && measure(start(e) + "...") <= room; e = next(e)) {
    fits = e;
    if (e == length) break;
  }
  return start(fits) + "...";
}

HiscoreScreen::HiscoreScreen() {
  ProfileManager* profiles = GetProfileManager();
  if (profiles) {
    profiles->SetCurrentGameMode(-1);
    mScores = profiles->GetHiscores();
  }
  mBackground = TTexture::Get("highscorescreen/back", 0);
  mMemberIcon = TTexture::Get("highscorescreen/o1icon", 0);
  mInfoTablet = TTexture::Get("highscorescreen/info", 0);
  CreateWidgets();
  if (HiscoreLocal()) {
    Show(*mButtons[kGlobalLocal], false);
    Show(*mButtons[kMoreInfo], false);
    mPrivacy->visible = false;
  }
  if (HiscoreAnon()) Show(*mButtons[kMoreInfo], false);
  if (!HiscoreLocal()) mInfoText = GetText("global highscores text");
  if (HasScoreToSubmit()) {
    mInfoText = GetText("submit text");
  } else {
    Show(*mButtons[kSubmit], false);
  }
  RefreshList();
  ShowArrows(false);
  mDefaultButton = mButtons[kGlobalLocal].get();
  mCancelButton = mButtons[kBack].get();
}

HiscoreScreen::~HiscoreScreen() = default;

void HiscoreScreen::CreateWidgets() {
  TTextLayout* font = gRes.fonts[kFontCentred].get();
  auto text = [&](int x, int y, const char* label) {
    auto button = std::make_unique<ImageButton>(x, y, GlobalTexture(kTexButton), font, GetText(label), 0.7f);
    button->SetColorSet(kDialogButtonColors);
    return button;
  };
  auto arrow = [&](int x, int y, int texture) {
    return std::make_unique<ImageButton>(x, y, GlobalTexture(texture), font, TString(), 0.7f);
  };
  mButtons[kBack] = text(161, 556, "back");
  mButtons[kGlobalLocal] = text(510, 556, "global");
  mButtons[kMoreInfo] = text(510, 440, "more info");
  mButtons[kSubmit] = text(510, 475, "submit");
  mButtons[kPageUp] = arrow(427, 213, kTexUp);
  mButtons[kPageDown] = arrow(427, 483, kTexDown);
  mButtons[kTableLeft] = arrow(158, 174, kTexLeft);
  mButtons[kTableRight] = arrow(346, 174, kTexRight);
  mButtons[kModeLeft] = arrow(122, 138, kTexModeLeft);
  mButtons[kModeRight] = arrow(378, 138, kTexModeRight);
  mPrivacy = std::make_unique<LinkButton>(488, 409, 180, 28, font, GetText("privacy policy"), 0.9f);
}

void HiscoreScreen::ShowArrows(bool shown) {
  for (int i : {kTableLeft, kTableRight, kModeLeft, kModeRight}) Show(*mButtons[i], shown);
}

void HiscoreScreen::UpdatePageButtons() {
  Show(*mButtons[kPageUp], mPage != 0);
  Show(*mButtons[kPageDown], int(mNames.size()) > (mPage + 1) * kRowsPerPage);
}

void HiscoreScreen::RefreshList() {
  const bool local = !mShowingGlobal;
  const int count = mScores ? mScores->GetScoreCount(local) : 0;
  mNames.clear();
  mScoreValues.clear();
  mRanks.clear();
  mMembers.clear();
  for (int i = 0; i < count; ++i) {
    int rank = 0, score = 0;
    unsigned char flag = 0;
    char name[kNameBytes] = {};
    char data[kNameBytes] = {};
    if (!mScores->GetScore(local, i, &rank, name, sizeof name, &flag, &score, data, sizeof data)) continue;
    mNames.push_back(local ? CutAtParenthesis(name) : TString(name));
    mScoreValues.push_back(score);
    mRanks.push_back(local ? i + 1 : rank);
    mMembers.push_back(HiscoreAnon() || flag != 0);
  }
  mPage = 0;
  UpdatePageButtons();
  mButtons[kGlobalLocal]->label = GetText(mShowingGlobal ? "local" : "global");
}

void HiscoreScreen::ToggleList() {
  if (mShowingGlobal) {
    mInfoText = GetText("global highscores text");
    mShowingGlobal = false;
    RefreshList();
    Show(*mButtons[kSubmit], HasScoreToSubmit());
    Show(*mButtons[kMoreInfo], !HiscoreAnon());
    mPrivacy->visible = true;
    mServerState = kIdle;
    ShowArrows(false);
    return;
  }
  if (mScores) mScores->RequestTables();
  mServerState = kWaitingTables;
  mStatusText = "Connecting to server...";
  Show(*mButtons[kMoreInfo], false);
  Show(*mButtons[kSubmit], false);
  mPrivacy->visible = false;
}

TString HiscoreScreen::MakeRankText(int rank) {
  TString text = GetText("your global rank:") + TString::Format("%d\n", rank);
  if (rank >= 1 && rank <= 3) text += GetText("congratulations!");
  return text;
}

void HiscoreScreen::Update() {
  if (gHiscoreRefreshRequested) {
    gHiscoreRefreshRequested = false;
    Show(*mButtons[kSubmit], false);
    ToggleList();
  }
  if (mServerState == kWaitingTables)
    PollTables();
  else if (mServerState == kWaitingScores)
    PollScores();
}

void HiscoreScreen::PollTables() {
  char error[512] = {};
  bool hasScore = false;
  const int result = mScores ? mScores->PollServer(error, sizeof error, &hasScore) : TZnHiscores::kPollFailed;
  if (result == TZnHiscores::kPollRunning) return;
  if (result != TZnHiscores::kPollDone) {
    mStatusText = mScores ? FailureText(*mScores, error) : TString("No score store");
    mServerState = kFailed;
    return;
  }
  mStatusText = "";
  ShowArrows(true);
  mTableCount = mScores->GetTableCount();
  mTableNames.clear();
  for (int i = 0; i < mTableCount; ++i) {
    char name[kNameBytes] = {};
    mScores->GetTableName(i, name, sizeof name);
    mTableNames.push_back(name);
  }
  mServerState = kWaitingScores;
  RequestSelectedScores();
}

// Asks for the selected table's scores, when the server has such a table.
void HiscoreScreen::RequestSelectedScores() {
  if (mSelectedTable < 0 || mSelectedTable >= mTableCount || mTableCount <= 0) {
    mStatusText = "The server has no score tables.";
    mServerState = kFailed;
    return;
  }
  mScores->RequestScores(mSelectedTable);
}

void HiscoreScreen::PollScores() {
  char error[512] = {};
  bool hasScore = false;
  const int result = mScores->PollServer(error, sizeof error, &hasScore);
  if (result == TZnHiscores::kPollRunning) return;
  if (result != TZnHiscores::kPollDone) {
    mStatusText = FailureText(*mScores, error);
    mServerState = kFailed;
    return;
  }
  mStatusText = "";
  FindBestRank();
  mInfoText = mBestRank > 999 ? TString() : MakeRankText(mBestRank);
  mServerState = kShown;
  mShowingGlobal = true;
  RefreshList();
}

// The best server rank over the player's recent adventure runs, each filed
// under its own label; the store's player name is the current label after.
void HiscoreScreen::FindBestRank() {
  mBestRank = 1000;
  ProfileManager* profiles = GetProfileManager();
  if (!profiles) return;
  const TString name = profiles->GetCurrentUserName();
  const int last = std::max(0, profiles->GetAdvTime());
  for (int run = std::max(0, last - kMaxRankRuns + 1); run <= last; ++run) {
    mScores->SetUserField(TZnHiscores::kPlayerName, TString::Format("%s (%d)", name.CStr(), run).CStr());
    int rank = 0;
    if (mScores->FindPlayerScore(1, nullptr, &rank, nullptr, 0) && rank < mBestRank) mBestRank = rank;
  }
  profiles->RestoreScoreName();
}

void HiscoreScreen::OnMouseDown(int, int) {
  if (mPrivacy->OnMouseDown()) return RequestDialog("PolicyDialog", 0);
  if (mButtons[kBack]->OnMouseDown()) return RequestScreen("MenuScreen", 0);
  if (mButtons[kGlobalLocal]->OnMouseDown()) return ToggleList();
  if (mButtons[kSubmit]->OnMouseDown()) return RequestDialog("SubmitDialog", 0);
  if (mButtons[kMoreInfo]->OnMouseDown()) return RequestDialog("MoreInfoDialog", 0);
  if (mShowingGlobal) {
    for (int i : {kTableLeft, kTableRight, kModeLeft, kModeRight}) {
      if (mButtons[i]->OnMouseDown()) return OnServerPress(i);
    }
  }
  if (mButtons[kPageUp]->OnMouseDown()) {
    --mPage;
  } else if (mButtons[kPageDown]->OnMouseDown()) {
    ++mPage;
  } else {
    return;
  }
  UpdatePageButtons();
}

void HiscoreScreen::OnServerPress(int index) {
  if (index == kTableLeft) {
    mSelectedTable = mSelectedTable <= 0 ? mTableCount - 1 : mSelectedTable - 1;
  } else if (index == kTableRight) {
    mSelectedTable = mSelectedTable + 1 >= mTableCount ? 0 : mSelectedTable + 1;
  } else {
    mScores->SetUserField(TZnHiscores::kScoreType, mWebMode ? "vantorel_adventure" : "vantorel_webadventure");
    mWebMode = !mWebMode;
  }
  mServerState = kWaitingScores;
  RequestSelectedScores();
}

void HiscoreScreen::OnMouseMove(int x, int y) {
  for (int i = 0; i < kButtonCount; ++i) {
    const bool arrow = i == kTableLeft || i == kTableRight || i == kModeLeft || i == kModeRight;
    if (arrow && !mShowingGlobal) continue;
    mButtons[i]->OnMouseMove(x, y);
  }
  mPrivacy->OnMouseMove(x, y);
}

void HiscoreScreen::Draw() {
  DrawSpriteRotated(mBackground, 400, 300, 1, 1, 0);
  // The information's tablet stands only while it has something to show.
  if (!mInfoText.IsEmpty()) DrawSpriteRotated(mInfoTablet, kInfoTabletX, kInfoTabletY, 1, 1, 0);
  DrawRows();
  DrawTexts();
  DrawWidgets();
}

void HiscoreScreen::DrawRows() const {
  const int first = mPage * kRowsPerPage;
  const int end = std::min(int(mNames.size()), first + kRowsPerPage);
  for (int i = first; i < end; ++i) {
    const float y = float(229 + 27 * (i - first));
    const TString rank = TString::Format("%d.", mRanks[i]);
    const TString score = FormatNumber(mScoreValues[i]);
    const int nameX = std::max(kNameX, kRankX + RowTextWidth(rank) + kColumnGap);
    const int room = kScoreRight - RowTextWidth(score) - kColumnGap - nameX;
    DrawText(rank, float(kRankX), y, kRowScale, kBrown, -1);
    if (!mMembers[i]) DrawSpriteRotated(mMemberIcon, 110, y + 9, 1, 1, 0);
    DrawText(FitNameToRow(mNames[i], kNameLimit, kNameKeep, RowTextWidth, room), float(nameX), y, kRowScale,
             kBrown, -1);
    DrawText(score, float(kScoreRight), y, kRowScale, kBrown, 1);
  }
}

// The heading's scale: whole size, or smaller when it would reach within
// kArrowClearance pixels of a mode arrow beside it.
float HiscoreScreen::HeadingScale(const TString& heading) const {
  const ImageButton& left = *mButtons[kModeLeft];
  const ImageButton& right = *mButtons[kModeRight];
  if (!mShowingGlobal || !left.visible) return 1.0f;
  const int centre = kHeadingX + kHeadingWidth / 2;
  const int half = std::min(centre - (left.x + left.Width()), right.x - centre) - kArrowClearance;
  const int width = TableIdWidth(heading);
  return width <= 2 * half ? 1.0f : float(std::max(0, 2 * half)) / float(width);
}

void HiscoreScreen::DrawTexts() const {
  DrawCentredText(GetText("hall of fame"), -5, 30, 800, 30, 1.1f, 0, kBrown);
  const char* label = !mShowingGlobal ? "local highscores"
                      : mWebMode      ? "global web scores"
                                      : "global highscores";
  const TString heading = GetText(label);
  DrawCentredText(heading, kHeadingX, 137, kHeadingWidth, 30, HeadingScale(heading), 0, kBrown);
  // The information grows about the middle of its 100-pixel box until every
  // line shows: the global list's text takes six lines of the game font, and
  // a cut text would stop mid-sentence. The tablet behind it is that tall.
  const int infoHeight = std::max(100, CentredTextHeight(mInfoText, 190));
  DrawCentredText(mInfoText, 486, 330 - infoHeight / 2, 190, infoHeight, 1.0f, 0, kBrown);
  // The status may be the server's own message, of any length; the usual
  // ones read whole, at a smaller size where they need it.
  const ShrunkText& status = mStatusBox.Shrunk(gRes.fonts[kFontCentred].get(), mStatusText, kStatusWidth,
                                               kStatusHeight, kStatusScale, kStatusMinScale, 0);
  DrawCentredText(status.text, kStatusCentreX - status.width / 2, kStatusY, status.width, kStatusHeight,
                  status.scale, 0, kBrown);
}

void HiscoreScreen::DrawWidgets() const {
  for (int i : {kBack, kGlobalLocal, kSubmit, kMoreInfo}) mButtons[i]->Draw();
  mPrivacy->Draw();
  if (mShowingGlobal) {
    const bool named =
        mButtons[kTableLeft]->visible && mSelectedTable >= 0 && mSelectedTable < int(mTableNames.size());
    if (named) {
      // The id stands centred between the table arrows and never under them.
      const ImageButton& left = *mButtons[kTableLeft];
      const int room = mButtons[kTableRight]->x - (left.x + left.Width()) - 8;
      DrawText(FitNameToRow(mTableNames[mSelectedTable], room, room - 32, TableIdWidth, room), 272, 193, 1.0f,
               kBrown, 0);
    }
    for (int i : {kTableLeft, kTableRight, kModeLeft, kModeRight}) mButtons[i]->Draw();
  }
  mButtons[kPageUp]->Draw();
  mButtons[kPageDown]->Draw();
}

std::unique_ptr<CScreen> MakeHiscoreScreen() {
  return std::make_unique<HiscoreScreen>();
}
