// Watching the game window in the play-through: screens handed over behind
// the iris, regions of a screen that have come to rest, and the colours of
// the game's text and art. Every wait is bounded.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/GameSession.h"

namespace e2e {

// A rectangle of the 800 x 600 display.
struct Box {
  int x, y, w, h;
};

// Where the pointer waits while a check looks: the right-hand border, which no
// screen fills with a button or an animation.
inline constexpr int kParkX = 795, kParkY = 300;

// A kind of pixel: a colour of the game's text or art.
using PixelTest = bool (*)(const Rgb&);

// Pixels of the box that differ between two captures; with a test, pixels
// that pass it in one capture and not in the other.
inline int Differing(const Shot& a, const Shot& b, const Box& box, PixelTest test = nullptr) {
  int n = 0;
  for (int y = box.y; y < box.y + box.h; ++y)
    for (int x = box.x; x < box.x + box.w; ++x) {
      const Rgb p = a.At(x, y), q = b.At(x, y);
      n += test ? test(p) != test(q) : p.r != q.r || p.g != q.g || p.b != q.b;
    }
  return n;
}
inline bool Same(const Shot& a, const Shot& b, const Box& box, PixelTest test = nullptr) {
  return a.width > 0 && b.width > 0 && Differing(a, b, box, test) == 0;
}

inline int Count(const Shot& shot, const Box& box, PixelTest test) {
  int n = 0;
  for (int y = box.y; y < box.y + box.h; ++y)
    for (int x = box.x; x < box.x + box.w; ++x) n += test(shot.At(x, y));
  return n;
}

inline double MeanBrightness(const Shot& shot, const Box& box) {
  double sum = 0;
  for (int y = box.y; y < box.y + box.h; ++y)
    for (int x = box.x; x < box.x + box.w; ++x) {
      const Rgb c = shot.At(x, y);
      sum += (c.r + c.g + c.b) / 3.0;
    }
  return box.w > 0 && box.h > 0 ? sum / (box.w * box.h) : 0;
}

// The game's brown text (115, 54, 15) and the darker part of its edges on
// parchment; the parchment itself is far lighter.
inline bool IsBrownText(const Rgb& c) {
  return c.r < 175 && c.r > c.g + 35 && c.g > c.b;
}
inline bool IsWhite(const Rgb& c) {
  return c.r >= 245 && c.g >= 245 && c.b >= 245;
}
// The lapis of the dialog buttons.
inline bool IsLapis(const Rgb& c) {
  return c.b > c.r + 30 && c.b > c.g + 10;
}
// The gold of the game screen's level name; the light rays that sweep the
// screen never turn its dark band gold.
inline bool IsHeaderGold(const Rgb& c) {
  return c.r > 150 && c.g > 100 && c.b < 60;
}
inline bool IsBright(const Rgb& c) {
  return c.r > 180 && c.g > 180 && c.b > 180;
}

// The iris shut over the display: the deep red ring of its seal, 150 pixels
// around the middle, in at least seven of eight directions.
inline bool IrisShut(const Shot& shot) {
  static const int kRing[8][2] = {{150, 0},  {106, 106},   {0, 150},  {-106, 106},
                                  {-150, 0}, {-106, -106}, {0, -150}, {106, -106}};
  int red = 0;
  for (const auto& d : kRing) {
    const Rgb c = shot.At(400 + d[0], 300 + d[1]);
    red += c.r > 60 && c.r * 10 > c.g * 18 && c.r * 10 > c.b * 18;
  }
  return red >= 7;
}

// With VANTOREL_E2E_SHOTS naming a folder, writes the capture there as NAME.ppm,
// for looking at a failing step.
inline void KeepShot(const Shot& shot, const std::string& name) {
  const char* folder = std::getenv("VANTOREL_E2E_SHOTS");
  if (!folder || shot.width <= 0) return;
  std::FILE* f = std::fopen((std::string(folder) + "/" + name + ".ppm").c_str(), "wb");
  if (!f) return;
  std::fprintf(f, "P6\n%d %d\n255\n", shot.width, shot.height);
  for (uint32_t p : shot.pixels) {
    const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 8),
                                  static_cast<unsigned char>(p)};
    std::fwrite(rgb, 1, 3, f);
  }
  std::fclose(f);
}

// Waits until the box has shown the same pixels (with a test, the same pixels
// of its kind) for `rest` seconds of the game's time; the last capture goes to `out`.
inline bool WaitForRest(GameSession& game, const Box& box, double seconds, Shot* out, double rest = 1.0,
                        PixelTest test = nullptr) {
  Shot last = game.Capture();
  testsupport::GameTime since = game.Time();
  return game.WaitUntil(
      [&] {
        game.Pause(130);
        Shot shot = game.Capture();
        if (!Same(shot, last, box, test)) {
          last = std::move(shot);
          since.Restart();
          return false;
        }
        if (since.Elapsed() < rest) return false;
        if (out) *out = std::move(shot);
        return true;
      },
      seconds);
}

// One screen handing over to the next: the iris shuts, opens again, and the
// box of the new screen comes to rest.
inline bool WaitForHandOver(GameSession& game, const Box& box, Shot* out, double seconds = 60) {
  const bool done = game.WaitUntil([&] { return IrisShut(game.Capture()); }, seconds) &&
                    game.WaitUntil([&] { return !IrisShut(game.Capture()); }, seconds) &&
                    WaitForRest(game, box, seconds, out);
  if (!done) KeepShot(game.Capture(), "no-hand-over");
  return done;
}

// Waits until the box shows something else than in `before` and has come to rest there.
inline bool WaitForChange(GameSession& game, const Shot& before, const Box& box, Shot* out, double seconds) {
  Shot shot;
  return game.WaitUntil([&] { return !Same(game.Capture(), before, box); }, seconds) &&
         WaitForRest(game, box, seconds, &shot) && !Same(shot, before, box) && (!out || (*out = shot, true));
}

// The game screen after its hand-over: the level's name shows whole over
// the board, whatever light sweeps the screen.
inline constexpr Box kGameHeader{200, 0, 400, 30};
inline bool WaitForGameScreen(GameSession& game, Shot* out, double seconds = 60) {
  const bool done =
      game.WaitUntil([&] { return IrisShut(game.Capture()); }, seconds) &&
      game.WaitUntil([&] { return Count(game.Capture(), kGameHeader, IsHeaderGold) > 300; }, seconds) &&
      WaitForRest(game, kGameHeader, seconds, out, 1.0, IsHeaderGold);
  if (!done) KeepShot(game.Capture(), "no-game-screen");
  return done;
}

// Waits until the box shows what it showed in `reference`.
inline bool WaitForSame(GameSession& game, const Shot& reference, const Box& box, double seconds) {
  return game.WaitUntil([&] { return Same(game.Capture(), reference, box); }, seconds);
}

// A press the game takes as a new one even where the last press was: the
// pointer comes in from beside the point first.
inline void Press(GameSession& game, int x, int y) {
  game.MovePointer(x - 4, y);
  game.Click(x, y);
}

inline void ParkPointer(GameSession& game) {
  game.MovePointer(kParkX, kParkY);
}

// A key by its keysym. Keys go to the window under the pointer, so the
// pointer is placed on the window (wherever it stands now) first.
inline void Key(GameSession& game, unsigned long keysym) {
  ParkPointer(game);
  game.PressKey(keysym);
}

// Lower-case letters, digits and blanks as the keyboard types them.
inline void Type(GameSession& game, const std::string& text) {
  ParkPointer(game);
  for (char c : text) game.PressKey(static_cast<unsigned char>(c));
}

// ---- The splashes ---------------------------------------------------------------
// Each splash fades in over a second, holds for two and fades out over one; a
// click while it shows starts its fade-out at once. The game times them on the
// wall's clock and catches up the steps it missed, so a loaded machine draws
// them seldom but on time: the steps below time themselves on the wall's clock
// too (GameSession::PauseOnWall), and bound their waits in the game's time.

// A picture as a grid of 48 points over the display sees it: their colours
// and mean brightness.
struct Look {
  std::vector<Rgb> points;
  int brightness = 0;
};
inline Look LookOf(const Shot& shot) {
  Look look;
  int sum = 0;
  for (int y = 50; y < 600; y += 100)
    for (int x = 50; x < 800; x += 100) {
      const Rgb c = shot.At(x, y);
      look.points.push_back(c);
      sum += (c.r + c.g + c.b) / 3;
    }
  look.brightness = sum / static_cast<int>(look.points.size());
  return look;
}

// One picture at two brightnesses (a fade scales every colour alike): at most
// six points differ once both are brought to the same brightness. Pictures
// too dark to tell apart are never the same.
inline bool SamePicture(const Look& a, const Look& b) {
  if (a.brightness <= 12 || b.brightness <= 12 || a.points.size() != b.points.size()) return false;
  const int scale = std::max(a.brightness, b.brightness);
  // Both brought to `scale`: p * scale / a and q * scale / b more than 24 apart.
  const auto off = [&](int p, int q) {
    return std::abs(p * b.brightness - q * a.brightness) * scale > 24 * a.brightness * b.brightness;
  };
  int differing = 0;
  for (size_t i = 0; i < a.points.size(); ++i) {
    const Rgb p = a.points[i], q = b.points[i];
    differing += off(p.r, q.r) || off(p.g, q.g) || off(p.b, q.b);
  }
  return differing <= 6;
}

// Waits until a picture other than `previous` (when given) is up and holds:
// lit, and as bright a sixth of a second later on the wall's clock (a fade
// moves it by a sixth). The brightness of each capture on the way is added
// to `seen` when given.
inline bool WaitForHeldSplash(GameSession& game, const Look* previous, Look* held, std::vector<int>* seen,
                              double seconds) {
  return game.WaitUntil(
      [&] {
        const Look first = LookOf(game.Capture());
        if (seen) seen->push_back(first.brightness);
        if (first.brightness <= 12) return false;
        GameSession::PauseOnWall(170);
        const Look second = LookOf(game.Capture());
        if (seen) seen->push_back(second.brightness);
        if (std::abs(second.brightness - first.brightness) > 1) return false;
        if (previous && SamePicture(second, *previous)) return false;
        *held = second;
        return true;
      },
      seconds);
}

// Clicks the splash `held` (just seen holding) away: "" once it has gone,
// else what went wrong. It must start to darken within a second of the click
// (left alone it would hold for two, so a click the game ignores is caught on
// a quiet machine). It has gone once it is dark, or (as a loaded machine's
// sparse pictures may miss the darkest moment) once it fell to half its
// brightness and the next picture rose.
inline std::string ClickSplashAway(GameSession& game, const Look& held) {
  game.Click(5, 5);
  int lowest = held.brightness;
  const bool fading = game.WaitUntil(
      [&] {
        lowest = std::min(lowest, LookOf(game.Capture()).brightness);
        return lowest <= held.brightness - 3 || lowest < 4;
      },
      1.0);
  if (!fading) {
    KeepShot(game.Capture(), "splash-not-clicked-away");
    return "the click did not end it";
  }
  const int dark = std::max(12, held.brightness / 2);
  const bool gone = game.WaitUntil(
      [&] {
        const int now = LookOf(game.Capture()).brightness;
        lowest = std::min(lowest, now);
        return now < 4 || (lowest < dark && now > lowest + 3);
      },
      3);
  if (gone) return "";
  KeepShot(game.Capture(), "splash-not-gone");
  return "it darkened after the click but never went";
}

// ---- The menu ------------------------------------------------------------------
// Its frieze and title above the cloud band, which no bird reaches.
inline constexpr Box kMenuTop{0, 0, 800, 180};
// Button centres, top to bottom.
inline constexpr int kMenuX = 399;
inline constexpr int kMenuStartY = 281, kMenuHallOfFameY = 328, kMenuHowToPlayY = 375, kMenuMoreInfoY = 516;

// The first hand-over of a run leads from the load screen to the menu.
inline bool WaitForFirstMenu(GameSession& game, Shot* menu) {
  ParkPointer(game);
  return WaitForHandOver(game, kMenuTop, menu, 120);
}

// ---- The arcade ------------------------------------------------------------------
// The start dialog's "single play" and "challenge" row and button; the arcade's
// own button row; its level arrows.
inline constexpr Box kStartArcadeRow{250, 295, 295, 40};
inline constexpr int kSinglePlayX = 320, kArcadeButtonsY = 315;
inline constexpr Box kArcadeButtons{0, 545, 800, 55};
inline constexpr int kPreviousX = 335, kNextX = 463, kArrowY = 416;

// From the menu through the start dialog to the arcade in single mode, once
// its button row has come in; the preview may still be fading in.
inline ::testing::AssertionResult OpenArcade(GameSession& game, const Shot& menu, Shot* arcade) {
  game.Click(kMenuX, kMenuStartY);
  ParkPointer(game);
  Shot dialog;
  if (!WaitForChange(game, menu, kStartArcadeRow, &dialog, 30)) {
    KeepShot(menu, "no-start-dialog-menu");
    KeepShot(game.Capture(), "no-start-dialog");
    return ::testing::AssertionFailure() << "no start dialog";
  }
  game.Click(kSinglePlayX, kArcadeButtonsY);
  ParkPointer(game);
  if (!WaitForHandOver(game, kArcadeButtons, arcade)) return ::testing::AssertionFailure() << "no arcade";
  return ::testing::AssertionSuccess();
}

// ---- The way through the first adventure level -----------------------------------
// The start dialog's adventure row and its NEW GAME button; the story page's
// title band and PLAY; the rules page's top and its continue button.
inline constexpr Box kStartAdventureRow{250, 225, 295, 40};
inline constexpr int kNewGameX = 320, kNewGameY = 245;
inline constexpr Box kStoryTop{0, 0, 800, 50};
inline constexpr int kStoryPlayX = 400, kStoryPlayY = 570;
inline constexpr Box kRulesTop{250, 0, 450, 170};
inline constexpr int kRulesContinueX = 575, kRulesContinueY = 574;
// The number of "SCORE: 0", white on the dark band; a shot from the middle
// marble straight up into the third column of balls.
inline constexpr Box kGameScore{95, 3, 110, 24};
inline constexpr int kAimX = 357, kAimY = 230;

}  // namespace e2e
