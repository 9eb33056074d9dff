// HiscoreScreen ("HiscoreScreen"): the hall of fame. One list of up to ten rows
// a page, either the local table of the current score type or a global list
// from the score server, with the server's table and the score type to choose,
// the submission, more-info and privacy-policy dialogs, and back to the menu.
// Main thread only.
#pragma once

#include <climits>
#include <memory>
#include <vector>

#include "engine/core/TString.h"
#include "game/frontend/screens/CScreen.h"
#include "game/frontend/widgets/BoxedText.h"

class ImageButton;
class LinkButton;
class TTexture;
class TZnHiscores;

// Set by the submission dialog after a successful submission: the high-score
// screen switches to the global list at its next tick.
extern bool gHiscoreRefreshRequested;

class HiscoreScreen : public CScreen {
 public:
  // Server states.
  static constexpr int kIdle = 0, kWaitingTables = 1, kWaitingScores = 2, kShown = 3, kFailed = 4;
  static constexpr int kRowsPerPage = 10;
  // The rank loop looks at no more than this many run numbers of the player.
  static constexpr int kMaxRankRuns = 100;

  HiscoreScreen();
  ~HiscoreScreen() override;

  void Draw() override;
  void Update() override;
  void OnMouseDown(int x, int y) override;
  void OnMouseMove(int x, int y) override;

  // Reads the shown list from the store (local table or last server list).
  void RefreshList();
  // Local list to global (asks the server) or back.
  void ToggleList();
  // "Your Global Rank: N" with a line break, and the congratulation for 1-3.
  static TString MakeRankText(int rank);

  // For tests and the drawing.
  int GetPage() const { return mPage; }
  int GetRowCount() const { return int(mNames.size()); }
  int GetServerState() const { return mServerState; }
  bool IsShowingGlobal() const { return mShowingGlobal; }
  bool IsWebMode() const { return mWebMode; }
  const TString& GetInfoText() const { return mInfoText; }
  const TString& GetStatusText() const { return mStatusText; }
  const TString& GetName(int row) const { return mNames[row]; }
  int GetScore(int row) const { return mScoreValues[row]; }
  int GetBestRank() const { return mBestRank; }
  int GetSelectedTable() const { return mSelectedTable; }
  ImageButton& Button(int which) const { return *mButtons[which]; }
  LinkButton& PrivacyLink() const { return *mPrivacy; }

  enum ButtonIndex : int {
    kBack,
    kGlobalLocal,
    kMoreInfo,
    kSubmit,
    kTableLeft,
    kTableRight,
    kModeLeft,
    kModeRight,
    kPageUp,
    kPageDown,
    kButtonCount
  };

 private:
  void CreateWidgets();
  void ShowArrows(bool shown);
  void UpdatePageButtons();
  void PollTables();
  void PollScores();
  void FindBestRank();
  void RequestSelectedScores();
  void OnServerPress(int index);
  void DrawRows() const;
  float HeadingScale(const TString& heading) const;
  void DrawTexts() const;
  void DrawWidgets() const;

  std::shared_ptr<TTexture> mBackground;
  std::shared_ptr<TTexture> mMemberIcon;
  std::shared_ptr<TTexture> mInfoTablet;
  std::unique_ptr<ImageButton> mButtons[kButtonCount];
  std::unique_ptr<LinkButton> mPrivacy;
  TZnHiscores* mScores = nullptr;
  std::vector<TString> mNames;
  std::vector<int> mScoreValues;
  std::vector<int> mRanks;
  std::vector<bool> mMembers;
  TString mInfoText;
  int mSelectedTable = 0;
  std::vector<TString> mTableNames;
  int mTableCount = 1;
  int mPage = 0;
  bool mWebMode = true;
  int mServerState = kIdle;
  TString mStatusText;
  mutable BoxedText mStatusBox;
  bool mShowingGlobal = false;
  int mBestRank = 1000;
};

// An outside text (a player's name, a table id) made ready for drawing and
// cut to fit: the result is markup-safe (valid UTF-8, markup characters
// escaped, control characters made spaces so it stays on one line) and is
// drawn as it stands. From `limit` pixels wide on, characters are kept until
// the width passes `keep` and "..." follows; when that is wider than `room`,
// the longest start that fits `room` with its "..." is kept. Cuts only
// between UTF-8 characters. `measure` gives the width in pixels of a text as
// drawn.
TString FitNameToRow(const TString& name, int limit, int keep, int (*measure)(const TString&),
                     int room = INT_MAX);

// Widths in pixels of markup texts as the screen draws them: a row's name in
// the row font and scale, and a table id in the centred font.
int RowTextWidth(const TString& drawn);
int TableIdWidth(const TString& drawn);
