// Any bytes as a score server's answer: the first byte picks the request it
// answers (submission, scores or tables), the rest is the answer. What the
// client took from it goes through the high-score screen's fitting, as the
// screen draws it: names and table ids fitted to their room, the status box
// for the message, the numbers formatted. A fitted name never runs far past
// its room, holds no control character (it stays on one line) and is always
// valid UTF-8; a fitted message shows every line.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/scores/TZnHiscores.h"
#include "engine/services/Settings.h"
#include "game/frontend/screens/HiscoreScreen.h"
#include "game/frontend/widgets/BoxedText.h"
#include "game/frontend/widgets/PlainText.h"
#include "game/play/GameHelpers.h"
#include "game/playdraw/GameResources.h"
#include "ui/text/TFontTable.h"
#include "ui/text/TTextLayout.h"

namespace {

void CheckFitted(const TString& fitted, int (*measure)(const TString&), int limit) {
  if (MakeValidUtf8(fitted) != fitted) abort();
  if (SpaceOutControls(fitted) != fitted) abort();
  if (measure(fitted) > limit + 60) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TZnHiscores* store = [] {
    SetConfig("encryptionkey", "Qm9yZWFsaXM=");
    new TFontTable;  // the built-in font stands in for the game font
    const TColor white(1, 1, 1, 1);
    gRes.fonts[kFontCentred].reset(CreateTextLayout(
        TString(), 100, 100, TTextLayout::kCenter | TTextLayout::kMiddle, "__DEFAULT", 20, &white));
    gRes.fonts[kFontLeft].reset(CreateTextLayout(TString(), 100, 100, 0, "__DEFAULT", 20, &white));
    return new TZnHiscores(false);
  }();
  if (size == 0) return 0;
  const int kind = data[0] % 3;
  const std::string answer(reinterpret_cast<const char*>(data) + 1, size - 1);
  char error[512] = {};
  bool hasScore = false;
  const int result = store->ReadAnswer(kind, answer.c_str(), error, sizeof error, &hasScore);
  if (result != TZnHiscores::kPollDone) {
    TTextLayout* box = gRes.fonts[kFontCentred].get();
    const ShrunkText shrunk = ShrinkTextToBox(box, error, 194, 55, 0.75f, 0.6f, 0);
    if (shrunk.scale < 0.6f || shrunk.width * shrunk.scale > 195) abort();
    if (box->DrawnLineCount(shrunk.scale, 0, 55) != box->GetLineCount()) abort();
    return 0;
  }
  for (int i = 0; i < store->GetTableCount(); ++i) {
    char id[64] = {};
    store->GetTableName(i, id, sizeof id);
    CheckFitted(FitNameToRow(id, 150, 138, TableIdWidth), TableIdWidth, 150);
  }
  for (int i = 0; i < store->GetScoreCount(false); ++i) {
    int rank = 0, score = 0;
    unsigned char flag = 0;
    char name[64] = {}, gameData[64] = {};
    if (!store->GetScore(false, i, &rank, name, sizeof name, &flag, &score, gameData, sizeof gameData))
      continue;
    CheckFitted(FitNameToRow(name, 145, 135, RowTextWidth), RowTextWidth, 145);
    // Beside a wide rank and score, a narrower room.
    const TString narrow = FitNameToRow(name, 145, 135, RowTextWidth, 90);
    CheckFitted(narrow, RowTextWidth, 90);
    if (RowTextWidth(narrow) > std::max(90, RowTextWidth("..."))) abort();
    FormatNumber(score);
    HiscoreScreen::MakeRankText(rank);
  }
  return 0;
}
