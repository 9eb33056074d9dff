// Every option text the game looks for in its command line. The game finds an
// option by a plain substring search of the whole joined line, so any text that
// holds one of these, wherever it stands, switches that option on. Whoever builds
// a command line from outside words (the host control) checks them against this
// list; the engine's and the game's readers take their option texts from here, so
// a new option cannot be added to the one without the other.
//
// Header only and free of engine types: the host control includes it without
// linking the engine.
#pragma once

#include <string_view>

namespace cmdline {

// The engine's options.
inline constexpr char kParentWindow[] = "-wnd=";           // host window id in hexadecimal
inline constexpr char kMultiple[] = "--multiple";          // no single-instance check
inline constexpr char kCheatCode[] = "--cheat";            // one character, then the code
inline constexpr char kCorvex[] = "-corvex";               // first web edition
inline constexpr char kHalvo[] = "-halvo";                 // second web edition
inline constexpr char kUpsellLevels[] = "-upsell_levels";  // number 15 characters after its start
inline constexpr char kMaxLevels[] = "-max_levels";        // number 12 characters after its start
inline constexpr char kTestMode[] = "--axtest";
inline constexpr char kWorkingFolder[] = "-wd=";
inline constexpr char kHostFullScreen[] = "-xk=";
inline constexpr char kOptionPairs[] = "options=";
inline constexpr char kHostProgram[] = "-host=";
// The game's own options.
inline constexpr char kDownloadUrl[] = "-url=";
inline constexpr char kAnonymousScores[] = "-anon ";  // with its blank: the choice follows it
inline constexpr char kCheats[] = "-cheat";
inline constexpr char kNimbo[] = "-nimbo";

inline constexpr const char* kSearchedOptions[] = {
    kParentWindow, kMultiple,        kCheatCode,     kCorvex,         kHalvo,       kUpsellLevels,
    kMaxLevels,    kTestMode,        kWorkingFolder, kHostFullScreen, kOptionPairs, kHostProgram,
    kDownloadUrl,  kAnonymousScores, kCheats,        kNimbo,
};

// The first option text found inside `text`, or nullptr.
inline const char* FindSearchedOption(std::string_view text) {
  for (const char* option : kSearchedOptions) {
    if (text.find(option) != std::string_view::npos) return option;
  }
  return nullptr;
}

}  // namespace cmdline
