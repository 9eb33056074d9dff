// playsim LEVEL [options] - plays a level headless and prints what each shot did.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "engine/core/TTask.h"
#include "engine/files/LogicalNames.h"
#include "engine/files/Package.h"
#include "engine/files/TFile.h"
#include "engine/text/TStringTable.h"
#include "game/play/GameHelpers.h"
#include "game/play/GameState.h"
#include "game/play/HintBubble.h"
#include "game/play/Intellect.h"
#include "game/play/LevelFile.h"
#include "game/play/LevelText.h"
#include "game/play/PlayField.h"
#include "game/play/PlayRandom.h"
#include "game/playdraw/GameResources.h"
#include "tools/common/ToolFile.h"
#include "tools/playsim/FieldPicture.h"

namespace {

// Drives a PlayField from the command line and reports the effect of each shot. main parses the
// options, sets up the seed, game mode, geometry and texts, and only then builds the field. From
// there the real field moves only through Watcher::Step, which compares each new state with the
// last snapshot; Settle repeats it until the board rests. SearchShot tries its shots on a copy,
// and OpponentTurn runs an Intellect beside the field until it has shot. A few globals tie this
// together: gStop ends the loops early, and the picture globals let Step draw at the wanted step.
constexpr float kPi = std::numbers::pi_v<float>;

// The one thing the signal handler touches, hence the volatile sig_atomic_t. The loops poll it, so
// after SIGTERM the run still prints its closing summary and writes its picture, then exits with
// 1.
volatile std::sig_atomic_t gStop = 0;

void OnTerm(int) { gStop = 1; }

// ball is an index into mBalls, not the mId that the Watcher prints for bonuses and knock-outs.
// The direction is (cos, sin) of the angle with y growing downward, so 90 gives (0, 1), which is
// down.
struct Shot {
  int ball;
  float angle;  // degrees, 0 to the right, 90 down
  float speed;  // board units per step
};

struct Options {
  std::string level;
  std::vector<Shot> shots;
  // Caps each wait separately, not the whole run. The same number also caps the extra waiting in
  // main when the computer has no shot pending.
  int steps = 20000;
  uint32_t seed = 1;
  bool hints = false;
  int autoShots = 0;
  std::string assets;
  std::string strings;  // the string table the field's texts come from
  std::string out;      // picture to write
  int frame = -1;       // the step to draw it after; -1: at the end
  int geometry = 0;     // 0 the game screen, 1 the small preview
};

// Where and when the picture is taken, and the computer whose panel shows.
const Options* gPicture = nullptr;
// Set at the first attempt, even a failing one, so at most one picture is tried per run.
bool gPictureTaken = false;
// Kept until the end of main, because a failed picture must not cut the play short but still has
// to make the exit code 1.
bool gPictureFailed = false;
// Points at the Intellect only while OpponentTurn waits for its shot; null otherwise, so a picture
// taken later gets no computer panel.
const Intellect* gThinking = nullptr;

void TakePicture(PlayField& field) {
  if (gPictureTaken) return;
  gPictureTaken = true;
  gPictureFailed = !WritePicture(field, gThinking, gPicture->out, gPicture->geometry == 1);
}

// Indexed both by a bonus item's mKind and by the position in mBonusFlags, so the order must
// follow the bonus kinds. With a name too few the last entry would be a null pointer passed to
// printf.
const char* const kBonusNames[kBonusKinds] = {"border", "fire", "aim", "extra marble", "no walls", "extra life",
                                              "flash"};

// Hands the code back so that main can print and exit in one statement: help goes to stdout with
// 0, bad arguments to stderr with 2.
int Usage(FILE* to, int code) {
  std::fprintf(
      to,
      "usage: playsim LEVEL [--shot BALL ANGLE SPEED]... [--steps N] [--seed S] [--hints]\n"
      "               [--auto N] [--assets DIR] [--strings FILE.xml]\n"
      "               [--out FILE.png [--frame N]] [--geometry M]\n"
      "  LEVEL           a level number (read from the asset package) or a level file (.aml or .txt)\n"
      "  --shot B A S    fires ball index B at A degrees (0 right, 90 down, 270 up) with speed S\n"
      "                  (board units per step; 0.02 is full power), once every ball rests\n"
      "  --steps N       the most steps to wait for the balls to rest after a shot (20000)\n"
      "  --seed S        seed of the play's random source (1)\n"
      "  --hints         also prints the hints the field offers\n"
      "  --auto N        after the given shots, searches and fires up to N more shots of the player,\n"
      "                  while a ball is left to knock out\n"
      "  --assets DIR    asset folder with assets.znp (default: assets beside the program)\n"
      "  --strings FILE  the string table for the field's texts (title, score, lives); without it\n"
      "                  strings.xml beside the package when there is one, else the labels\n"
      "  --out FILE.png  draws the field after the run (or after step N) and writes it\n"
      "  --frame N       the step after which the picture is taken (0: before the first)\n"
      "  --geometry M    0 the game screen (default), 1 the arcade screen's small preview, drawn\n"
      "                  as the preview draws it (no launcher, HUD or light rays)\n"
      "In a challenge level the computer takes its own turns.\n");
  return code;
}

bool ParseInt(const char* text, int* out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  // Refuses an empty text, trailing characters, negatives and anything over 100000000, which keeps
  // the cast to int in range. Because negatives fail, the -1 default of Options::frame cannot be
  // typed by a user.
  if (!*text || *end || v < 0 || v > 100000000) return false;
  *out = static_cast<int>(v);
  return true;
}

bool ParseFloat(const char* text, float* out) {
  char* end = nullptr;
  *out = std::strtof(text, &end);
  // strtof also accepts "nan" and "inf", which would spoil the sine, cosine and speed later on, so
  // only finite numbers pass. Negative angles are allowed.
  return *text && !*end && std::isfinite(*out);
}

// 2: bad usage.
int ParseArgs(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    // True when n more arguments follow. An option short of its values fails its branch and drops
    // to the final else, since its leading dash also keeps it from being taken as the level.
    auto need = [&](int n) { return i + n < argc; };
    if (!std::strcmp(a, "--shot") && need(3)) {
      Shot s{};
      if (!ParseInt(argv[i + 1], &s.ball) || !ParseFloat(argv[i + 2], &s.angle) || !ParseFloat(argv[i + 3], &s.speed))
        return 2;
      o->shots.push_back(s);
      // Skips the three values just read; the loop's own ++i then moves past the last of them.
      i += 3;
    } else if (!std::strcmp(a, "--steps") && need(1)) {
      if (!ParseInt(argv[++i], &o->steps)) return 2;
    } else if (!std::strcmp(a, "--seed") && need(1)) {
      int seed = 0;
      if (!ParseInt(argv[++i], &seed)) return 2;
      o->seed = static_cast<uint32_t>(seed);
    } else if (!std::strcmp(a, "--auto") && need(1)) {
      if (!ParseInt(argv[++i], &o->autoShots)) return 2;
    } else if (!std::strcmp(a, "--assets") && need(1)) {
      o->assets = argv[++i];
    } else if (!std::strcmp(a, "--strings") && need(1)) {
      o->strings = argv[++i];
    } else if (!std::strcmp(a, "--out") && need(1)) {
      o->out = argv[++i];
    } else if (!std::strcmp(a, "--frame") && need(1)) {
      if (!ParseInt(argv[++i], &o->frame)) return 2;
    } else if (!std::strcmp(a, "--geometry") && need(1)) {
      if (!ParseInt(argv[++i], &o->geometry) || o->geometry > 1) return 2;
    } else if (!std::strcmp(a, "--hints")) {
      o->hints = true;
    } else if (a[0] != '-' && o->level.empty()) {
      o->level = a;
    } else {
      return 2;
    }
  }
  // A step to draw at has no meaning without a file to write.
  if (o->frame >= 0 && o->out.empty()) return 2;
  return o->level.empty() ? 2 : 0;
}

std::string ProgramFolder() {
  char path[4096];
  // readlink does not terminate the text, so one byte is held back for the zero written below.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  path[n] = 0;
  return std::filesystem::path(path).parent_path().string();
}

bool IsNumber(const std::string& s) {
  // One or two digits make a level number: "7" and "42" are looked up in the package, while "100"
  // is opened as a file path.
  return !s.empty() && s.size() <= 2 && s.find_first_not_of("0123456789") == std::string::npos;
}

std::string AssetFolder(const Options& o) {
  return o.assets.empty() ? ProgramFolder() + "/assets" : o.assets;
}

// The game's texts (level titles, HUD labels) from the built string table
// when the asset folder has one; without it labels stand for their texts.
void LoadStrings(const Options& o) {
  // Static because SetGameStringTable receives its address, and the table is needed long after
  // this function returns.
  static TStringTable table;
  std::string bytes, error;
  const std::string path = AssetFolder(o) + "/strings.xml";
  if (!std::filesystem::exists(path)) return;
  if (!tool::ReadFile(path, &bytes, &error)) {
    std::fprintf(stderr, "playsim: %s; texts show as their labels\n", error.c_str());
    return;
  }
  table.AddRows(bytes.data(), bytes.size());
  SetGameStringTable(&table);
}

// Opens the asset package once; false with a reason on stderr.
bool OpenAssets(const Options& o) {
  // LoadField needs the package for a numbered level and main needs it for a picture. With both in
  // one run the second call ends here.
  if (GetPackageCount() > 0) return true;
  const std::string folder = AssetFolder(o);
  const std::string package = folder + "/assets.znp";
  if (!std::filesystem::exists(package) || !OpenPackage(TString(("::" + package).c_str()))) {
    std::fprintf(stderr, "playsim: cannot open the asset package %s\n", package.c_str());
    return false;
  }
  // The game's font lies beside the package, as the game's asset folder has it.
  const std::string font = folder + "/" + kGameFontFile;
  if (std::filesystem::exists(font)) SetNameEntry(kGameFontFile, TResolvedName::Disk(font.c_str()));
  return true;
}

// Loads the level into `field`; 1 with a reason on stderr when it cannot.
int LoadField(const Options& o, std::unique_ptr<PlayField>* field) {
  if (IsNumber(o.level)) {
    const int level = std::atoi(o.level.c_str());
    // The package has to be open before FileExists can find the level in it.
    if (!OpenAssets(o)) return 1;
    if (!FileExists(LevelFileName(level))) {
      std::fprintf(stderr, "playsim: the package has no level %d (%s)\n", level, LevelFileName(level).CStr());
      return 1;
    }
    *field = std::make_unique<PlayField>(level);
    if ((*field)->mBalls.empty()) {
      std::fprintf(stderr, "playsim: level %d has no balls\n", level);
      return 1;
    }
    return 0;
  }
  std::string bytes, error;
  if (!tool::ReadFile(o.level, &bytes, &error)) {
    std::fprintf(stderr, "playsim: %s\n", error.c_str());
    return 1;
  }
  std::unique_ptr<LevelImage> image;
  // A .txt file is compiled from its text form and can report an error with its position; any
  // other name is read as level bytes.
  if (o.level.size() > 4 && o.level.compare(o.level.size() - 4, 4, ".txt") == 0) {
    image = CompileLevelText(bytes, &error);
    if (!image) {
      std::fprintf(stderr, "playsim: %s:%s\n", o.level.c_str(), error.c_str());
      return 1;
    }
  } else {
    image = ReadLevelBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  *field = std::make_unique<PlayField>(0, *image);
  // A level without balls has nothing to play, so it counts as a failed load rather than an empty
  // run.
  if ((*field)->mBalls.empty()) {
    std::fprintf(stderr, "playsim: %s holds no level with balls\n", o.level.c_str());
    return 1;
  }
  return 0;
}

// Watches a field step by step and prints what changes: knock-outs, turns,
// bonuses, hints.
class Watcher {
 public:
  // Takes the first snapshot, so the first Report compares with the field as it was built and does
  // not announce its starting state as news.
  Watcher(PlayField& field, bool hints) : mField(field), mHints(hints) { Remember(); }

  // Report has to follow every Update: a change that came and went between two snapshots would be
  // missed. The picture comes last, so it shows the step that was just counted. A frame of -1
  // never matches, because mSteps is at least 1 here.
  void Step() {
    mField.Update();
    ++mSteps;
    Report();
    if (gPicture && mSteps == gPicture->frame) TakePicture(mField);
  }

  void Report() {
    // Balls are compared by id, not by position: an id in the last snapshot that is gone now was
    // knocked out, wherever the other balls stand in the vector.
    std::vector<uint32_t> now;
    for (const Ball& b : mField.mBalls) now.push_back(b.mId);
    for (uint32_t id : mIds)
      if (std::find(now.begin(), now.end(), id) == now.end()) mOut.push_back(id);
    for (const Ball& b : mField.mBalls)
      if (b.mFade < 1 && b.mFade > 0.005f && b.mFade < 0.015f) std::printf("  bonus: ball %u glows\n", b.mId);
    // Compares sizes, so a shrinking list prints nothing; the newest item is expected at the back.
    if (mField.mBonusItems.size() > mItems) std::printf("  bonus: %s released\n", kBonusNames[mField.mBonusItems.back().mKind]);
    for (int k = 0; k < kBonusKinds; ++k)
      if (mField.mBonusFlags[k] != mFlags[k]) std::printf("  bonus: %s %s\n", kBonusNames[k], mField.mBonusFlags[k] ? "on" : "off");
    if (mField.mPlayerTurn != mTurn && mField.IsChallenge())
      std::printf("  turn: %s\n", mField.mPlayerTurn ? "player" : "computer");
    // Compares the count of showings instead of the hint's id, so the same hint shown a second
    // time is printed again.
    if (mHints && mField.mHint.mShows != mShows)
      std::printf("  hint %d: %s\n", mField.mHint.mId, HintLabel(mField.mHint.mId));
    // Must come last, as it overwrites the old values that all the checks above compare with.
    Remember();
  }

  void Remember() {
    mIds.clear();
    for (const Ball& b : mField.mBalls) mIds.push_back(b.mId);
    mItems = mField.mBonusItems.size();
    for (int k = 0; k < kBonusKinds; ++k) mFlags[k] = mField.mBonusFlags[k];
    mTurn = mField.mPlayerTurn;
    mShows = mField.mHint.mShows;
  }

  // Prints and forgets the knock-outs so far.
  void PrintOut() {
    std::printf("  out:");
    if (mOut.empty()) std::printf(" none");
    for (uint32_t id : mOut) std::printf(" %u", id);
    std::printf("\n");
    mOut.clear();
  }

  PlayField& mField;
  bool mHints;
  int mSteps = 0;
  // mIds holds the balls at the last snapshot. mOut collects knock-outs until PrintOut clears it,
  // so those seen while main is only waiting appear with the next shot printed.
  std::vector<uint32_t> mIds, mOut;
  size_t mItems = 0;
  bool mFlags[kBonusKinds] = {};
  bool mTurn = true;
  int mShows = 0;
};

bool Settled(PlayField& f) {
  // Resting is not enough: a ball may still be parking, and in a challenge level the shot must
  // also be closed, or the next move would start too early.
  if (!f.AllResting()) return false;
  for (const Ball& b : f.mBalls)
    if (b.mParking) return false;
  if (f.IsChallenge()) return !f.mShotInProgress;
  return true;
}

bool LevelOver(PlayField& f) { return f.mLevelComplete || f.IsOutOfMarbles(); }

// Every ball to knock out is gone: the level is won once its pop-ups end, and
// a searched shot would only lower the accuracy.
bool NoBallLeft(PlayField& f) {
  // Refreshes mOpponentBalls, which is read right after.
  f.CountBalls();
  return f.mOpponentBalls == 0;
}

// Steps until the board settles (or the level ends), at most `limit` steps.
int Settle(Watcher& w, int limit) {
  const int start = w.mSteps;
  // Steps at least once, even with a limit of 0, so a shot just fired gets moving before the board
  // is tested for rest.
  do {
    w.Step();
  } while (!gStop && !LevelOver(w.mField) && !Settled(w.mField) && w.mSteps - start < limit);
  return w.mSteps - start;
}

// A player's shot found by trying angles and strengths on simulation copies:
// most balls knocked out, fewest marbles lost.
bool SearchShot(PlayField& field, Shot* best) {
  int bestScore = -1000000;
  // Trials may draw from the play's random source. Putting its state back at the end means a
  // search leaves the real play's random sequence where it was.
  const uint64_t saved = GetPlayRandomState();
  // One copy serves all trials and is reset before each. Index i picks the ball in both fields, so
  // the copy has to keep the order of mBalls.
  PlayField sim(field);
  for (int i = 0; i < static_cast<int>(field.mBalls.size()); ++i) {
    const Ball& b = field.mBalls[i];
    // Only the player's own marbles that are parked can be fired.
    if (!b.mOwner || !b.mParked) continue;
    // A normal level is shot upward from the slots; a challenge marble may go anywhere.
    const int step = field.IsChallenge() ? 6 : 3;
    for (int degrees = 0; degrees < 360 && !gStop; degrees += step) {
      // With a step of 3 this leaves 186 to 354 degrees, which is 57 angles at two speeds, or 114
      // trials for each marble. A challenge level tries 60 angles at full speed only.
      if (!field.IsChallenge() && (degrees < 185 || degrees > 355)) continue;
      for (float speed : {0.012f, 0.02f}) {
        if (field.IsChallenge() && speed != 0.02f) continue;
        sim.CopyForSimulation(field);
        const float a = static_cast<float>(degrees) * kPi / 180;
        sim.mBalls[i].mVelocity = TVec2(std::cos(a), std::sin(a)) * speed;
        sim.mBalls[i].mResting = false;
        int own = 0, other = 0, ownAfter = 0, otherAfter = 0;
        for (const Ball& x : field.mBalls) (x.mOwner ? own : other)++;
        // The cap stops a trial that never comes to rest; it is then scored as it stands.
        for (int s = 0; s < 3000 && !sim.AllResting(); ++s) sim.Update();
        for (const Ball& x : sim.mBalls) (x.mOwner ? ownAfter : otherAfter)++;
        // Losing a marble costs more than two knock-outs earn: three balls out with one marble
        // lost gives 30 - 25 = 5, while two balls out with none lost gives 20 and wins.
        const int score = (other - otherAfter) * 10 - (own - ownAfter) * 25;
        // Strictly greater, so among equal scores the first one tried stays: lower ball index,
        // then smaller angle, then slower speed. A shot that hits nothing scores 0 and can still
        // be chosen.
        if (score > bestScore) {
          bestScore = score;
          *best = Shot{i, static_cast<float>(degrees), speed};
        }
      }
    }
  }
  SetPlayRandomState(saved);
  // Still at the starting value when no marble could be tried, and then *best is untouched.
  return bestScore > -1000000;
}

void PrintCounts(PlayField& f, int steps) {
  f.CountBalls();
  std::printf("  lost %d combo %d score %d total %d\n", f.mOwnMarblesLost, f.mCombo, f.mLevelScore,
              gPlayState.totalScore + f.mLevelScore);
  std::printf("  marbles %d balls %d steps %d\n", f.mPlayerMarbles, f.mOpponentBalls, steps);
}

// The computer's turn, one task-list pass and one field step per frame.
void OpponentTurn(Watcher& w, int limit) {
  PlayField& f = w.mField;
  // Cleared first, since main calls this function for as long as the flag is set.
  f.mOpponentTurnPending = false;
  TTaskList tasks;
  // The level number sets the second argument: level 25 gives 0.25.
  auto* intellect = new Intellect(&f, static_cast<float>(f.mLevel) / 100);
  tasks.Add(intellect);
  gThinking = intellect;
  int frames = 0;
  // Thinking has its own cap of 100000 frames; `limit` applies only to the settling after the
  // shot.
  while (!gStop && !intellect->IsShotApplied() && frames < 100000) {
    tasks.Run(0);
    w.Step();
    intellect->UpdateShot();
    ++frames;
  }
  // The list must let go of the pointer before the delete below. In between, the object is still
  // read for the report.
  tasks.Remove(intellect);
  gThinking = nullptr;
  const TVec2 v = intellect->mBestVelocity;
  float degrees = std::atan2(v.y, v.x) * 180 / kPi;
  // atan2 gives -180 to 180; a shot straight up comes out as -90 and is printed as 270, the same
  // scale that --shot uses.
  if (degrees < 0) degrees += 360;
  std::printf("computer: ball %d angle %.1f speed %.4f trials %d frames %d\n", intellect->mBestBall, degrees,
              v.Length(), intellect->mTrials, frames);
  delete intellect;
  const int steps = Settle(w, limit);
  w.PrintOut();
  PrintCounts(f, steps);
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGTERM, OnTerm);
  if (argc == 2 && tool::IsHelp(argv[1])) return Usage(stdout, 0);
  Options o;
  if (ParseArgs(argc, argv, &o) != 0) return Usage(stderr, 2);
  // Seeded before the field is built, so the same seed covers anything the field draws while it is
  // set up.
  SeedPlayRandom(o.seed);
  gGameMode = 1;  // arcade: no lives, the score starts at 0
  SetFieldGeometry(o.geometry);
  static TStringTable texts;  // the field reads its title when it is built
  if (!o.strings.empty()) {
    std::string bytes, error;
    if (!tool::ReadFile(o.strings, &bytes, &error)) {
      std::fprintf(stderr, "playsim: %s\n", error.c_str());
      return 1;
    }
    texts.AddRows(bytes.data(), bytes.size());
    // A table the user named must hold something, whereas a missing strings.xml in the asset
    // folder is passed over silently.
    if (texts.GetCount() == 0) {
      std::fprintf(stderr, "playsim: %s holds no texts\n", o.strings.c_str());
      return 1;
    }
    SetGameStringTable(&texts);
  } else {
    LoadStrings(o);
  }
  std::unique_ptr<PlayField> field;
  if (const int failed = LoadField(o, &field)) return failed;
  PlayField& f = *field;
  if (!o.out.empty()) {
    if (!OpenAssets(o) || !StartPictures()) return 1;
    gPicture = &o;
    // Step counts from 1, so the picture before the first step has to be taken here.
    if (o.frame == 0) TakePicture(f);
  }
  f.CountBalls();
  std::printf("level %s %s: %d balls, %d marbles, %zu walls, %zu holes, %zu teleports\n", o.level.c_str(),
              f.IsChallenge() ? "challenge" : "normal", f.mOpponentBalls, f.mPlayerMarbles, f.mWalls.size(),
              f.mBlackHoles.size(), f.mTeleports.size());
  // A hint already up at this point is part of the Watcher's first snapshot and would never be
  // reported by it.
  if (o.hints && f.mHint.mShows > 0) std::printf("  hint %d: %s\n", f.mHint.mId, HintLabel(f.mHint.mId));
  Watcher w(f, o.hints);
  w.Step();

  size_t next = 0;
  int autoLeft = o.autoShots;
  int shotNumber = 0;
  int waited = 0;
  // Each round takes the first that applies: the computer's pending turn, waiting while it is not
  // the player's turn, a shot from the command line, a searched shot. With none of these left the
  // loop ends.
  while (!gStop && !LevelOver(f)) {
    if (f.IsChallenge() && f.mOpponentTurnPending) {
      OpponentTurn(w, o.steps);
      continue;
    }
    // `waited` is never reset, so these waiting steps are capped for the whole run.
    if (f.IsChallenge() && !f.mPlayerTurn && waited < o.steps) {
      w.Step();  // the computer has no ball left: the win is on its way
      ++waited;
      continue;
    }
    Shot shot{};
    if (next < o.shots.size()) {
      shot = o.shots[next++];
    } else if (autoLeft > 0 && !NoBallLeft(f) && SearchShot(f, &shot)) {
      --autoLeft;
    } else {
      break;
    }
    if (!f.mHint.IsHidden()) f.mHint.Hide();
    const float a = shot.angle * kPi / 180;
    ++shotNumber;
    std::printf("shot %d: ball %d angle %g speed %g\n", shotNumber, shot.ball, shot.angle, shot.speed);
    // A refused shot is used up: the loop goes on with the next one, and a refused searched shot
    // has already lowered autoLeft, so this cannot repeat forever.
    if (!f.FireShot(shot.ball, TVec2(std::cos(a), std::sin(a)) * shot.speed)) {
      std::printf("  refused\n");
      continue;
    }
    const int steps = Settle(w, o.steps);
    w.PrintOut();
    PrintCounts(f, steps);
  }
  // Let the pop-ups finish so a won level can close.
  for (int i = 0; i < 200 && !gStop && !LevelOver(f); ++i) w.Step();
  if (f.mLevelComplete) {
    const LevelResults& r = gPlayState.results;
    std::printf("level complete: score %d accuracy %d marbles %d max combo %d bonus %d\n", r.levelScore,
                r.accuracy, r.marblesKept, r.maxCombo, r.extraBonus);
  } else if (f.IsOutOfMarbles()) {
    std::printf("out of marbles: score %d\n", f.mLevelScore);
  } else {
    f.CountBalls();
    std::printf("unfinished: marbles %d balls %d score %d\n", f.mPlayerMarbles, f.mOpponentBalls, f.mLevelScore);
  }
  if (gPicture) {
    // Covers both no --frame at all and a run that ended before the wanted step.
    if (!gPictureTaken) TakePicture(f);
    // Leaves `f` dangling, so nothing below may use it.
    field.reset();
    EndPictures();
    if (gPictureFailed) return 1;
  }
  ClosePackages();
  return gStop ? 1 : 0;
}
