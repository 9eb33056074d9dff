// The rules that make the board a game: shots and their bookkeeping, turns of
// a challenge level, the last-marble rule, level results and cheat words.
#include <cmath>
#include <cstring>

#include "game/play/GameHelpers.h"
#include "game/play/GameState.h"
#include "game/play/PlayField.h"

namespace {

// Cheat words, tested in this order after the winning word.
constexpr const char* kWinWord = "zqx";
// An effect word and the bonus it acts on; kind is used both as an index into mBonusFlags and as
// the kind of a new BonusItem.
struct CheatWord {
  const char* word;
  int kind;
};
// The first match in this order wins. Words must be lower case and at most 10 characters long,
// since they are sought in a lowered buffer cut to its last 10 characters.
constexpr CheatWord kEffectWords[] = {
    {"encase", kBonusBorder},     {"pyro", kBonusFire},       {"eye", kBonusAim},
    {"phantom", kBonusNoWalls},   {"soul", kBonusExtraLife},  {"orbs", kBonusExtraMarble},
    {"spark", kBonusFlash},
};

}  // namespace

// A shot counts as successful until it proves otherwise: when it knocked out
// nothing or lost a marble, it is taken back at the next shot or at the end.
void PlayField::TakeBackLastShot() {
  // Undoes the increment CountShot made in advance. Before the first shot mCombo may be 0 too, so
  // mShots guards the count from going below zero.
  if (mShots > 0 && (mCombo == 0 || mOwnMarblesLost > 0)) --mSuccessfulShots;
}

bool PlayField::FireShot(int index, const TVec2& velocity) {
  Ball* ball = GetBall(index);
  if (!ball || !ball->mOwner || !ball->mParked || !mLauncher.mEnabled) return false;
  if (IsChallenge() && !mPlayerTurn) return false;
  mLauncher.mSelected = index;
  ball->mVelocity = velocity;
  ball->mResting = false;
  CountShot();
  return true;
}

void PlayField::CountShot() {
  // Has to come before the resets below, because it judges the previous shot by mCombo and
  // mOwnMarblesLost.
  TakeBackLastShot();
  ++mShots;
  ++mSuccessfulShots;
  mOwnMarblesLost = 0;
  mCombo = 0;
  if (IsChallenge()) {
    // One shot per turn: the launcher stays off until UpdateTurn hands the turn back to the
    // player.
    mLauncher.mEnabled = false;
    mShotInProgress = true;
  }
}

void PlayField::OnMouseDown(int x, int y) {
  if (!mHint.IsHidden()) {
    // A click on the bubble only dismisses it, while a click elsewhere dismisses it and still
    // reaches the launcher.
    const bool onBubble = mHint.mHovered;
    mHint.Hide();
    if (onBubble) return;
  }
  mLauncher.OnMouseDown(*this, x, y);
}

void PlayField::OnMouseUp(int x, int y) {
  if (mLauncher.Fire(*this, x, y)) CountShot();
}

void PlayField::OnMouseMove(int x, int y) {
  // The power before this move is kept so that sparks and sound come once, on reaching full power,
  // and not again on each move while it stays there.
  const float before = mLauncher.mPower;
  if (!mLauncher.UpdatePowerDrag(x, y)) {
    mLauncher.mHovered = -1;
    const TVec2 point = ScreenToBoard(static_cast<float>(x), static_cast<float>(y));
    for (size_t i = 0; i < mBalls.size(); ++i)
      if (mLauncher.IsHoverable(point, mBalls[i])) {
        mLauncher.mHovered = static_cast<int>(i);
        break;
      }
    return;
  }
  if (mLauncher.mPower == 1 && before != 1) {
    EmitPowerBarSparks();
    PlaySound(kSoundPowerMax);
  }
}

// A ball still moving, or an extra marble item still on the board, keeps the level alive even with
// no marbles in stock.
bool PlayField::IsOutOfMarbles() const {
  for (const Ball& b : mBalls)
    if (!b.mResting) return false;
  if (mPlayerMarbles != 0) return false;
  for (const BonusItem& item : mBonusItems)
    if (item.mKind == kBonusExtraMarble) return false;
  return true;
}

void PlayField::UpdateTurn() {
  mAllResting = AllResting();
  if (mAllResting) OfferHint(kHintPowerBar, TVec2(0.1f, 0.7f), TVec2(-0.15f, 0.7f));
  if (!IsChallenge() || !mShotInProgress || !mAllResting) return;
  // Balls can count as resting while their last move is not yet zero. The turn then waits, one
  // count per call, for at most kTurnWaitLimit calls.
  for (const Ball& b : mBalls)
    if (b.mLastMove != TVec2() && mTurnWait < kTurnWaitLimit) {
      ++mTurnWait;
      return;
    }
  mTurnWait = 0;
  mShotInProgress = false;
  mPlayerTurn = !mPlayerTurn;
  if (mPlayerTurn && mPlayerMarbles > 0) {
    mLauncher.mEnabled = true;
    OfferHint(kHintChallengeAdd, TVec2());
    mBonusFlags[kBonusAim] = true;
  } else if (!mPlayerTurn && mOpponentBalls > 0) {
    mOpponentTurnPending = true;
  }
}

// Runs once: a second call (the cheat word after a win, say) changes nothing.
void PlayField::ComputeLevelResults() {
  if (mLevelComplete) return;
  // No later shot will judge the last one, so it is settled here, before the accuracy is worked
  // out.
  TakeBackLastShot();
  mLevelComplete = true;
  LevelResults& r = gPlayState.results;
  r.levelScore = mLevelScore;
  // A whole percentage, rounded down: 7 successes in 9 shots give 700 / 9 = 77. No shots give 0.
  r.accuracy = mShots > 0 ? mSuccessfulShots * 100 / mShots : 0;
  r.marblesKept = mPlayerMarbles;
  r.maxCombo = mMaxCombo;
  // A score of 20000 with 50 percent accuracy, 3 marbles kept and a best combo of 4 gives 2.0 * 50
  // * 3 * 4 = 1200. One zero factor makes the whole bonus zero.
  r.extraBonus = static_cast<int>(static_cast<double>(mLevelScore) / 10000 * r.accuracy * r.marblesKept * r.maxCombo);
}

void PlayField::ShowLastMarbleText() {
  if (IsChallenge() || !mAllResting || mPlayerMarbles != 1 || mBonusFlags[kBonusNoWalls]) return;
  // Setting the flag also stops the text from being added again on the next call.
  mBonusFlags[kBonusNoWalls] = true;
  AddFloatingText(TVec2(0.5f, 0.5f), GetText("last marble"));
  if (!mWalls.empty()) OfferHint(kHintLastBall, TVec2());
}

void PlayField::OnKeyChar(int ch) {
  if (!gCheatsEnabled) return;
  const char c = static_cast<char>(ch);
  mTyped += TString(&c, 1);
  while (mTyped.Length() > 10) mTyped.Erase(0, 1);
  mTyped.ToLower();
  // Tested ahead of the challenge check, so the winning word works in challenge levels and the
  // effect words do not.
  if (mTyped.Find(kWinWord) >= 0) {
    ComputeLevelResults();
    mTyped = TString();
    return;
  }
  if (IsChallenge()) return;
  for (const CheatWord& cheat : kEffectWords) {
    if (mTyped.Find(cheat.word) < 0) continue;
    if (cheat.kind == kBonusExtraLife && gCorvexEdition) continue;
    if (cheat.kind == kBonusExtraLife || cheat.kind == kBonusExtraMarble) {
      BonusItem item(TVec2(0.5f, 0.5f), cheat.kind, 4000);
      if (cheat.kind == kBonusExtraMarble) {
        const int slot = NearestFreeSlot(TVec2(0.5f, 0.5f));
        if (slot >= 0) item.mTarget = mSlots[slot].position;
      }
      mBonusItems.push_back(item);
    } else {
      // The other effects toggle: typing the word a second time switches the effect off.
      mBonusFlags[cheat.kind] = !mBonusFlags[cheat.kind];
    }
    mTyped = TString();
    return;
  }
}
