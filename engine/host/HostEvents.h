// The texts of the events the game sends to the page, as printf formats. The page
// runs each text as script, so its receiving end (the host control) passes on only
// texts that one of these formats can produce; both sides take them from here.
//
// Header only and free of engine types: the host control includes it without
// linking the engine. The conversions used are %ld and %d (a decimal number) and
// %s (the mode word of GameReady).
#pragma once

namespace hostevents {

inline constexpr char kScoreSubmit[] = "ScoreSubmit(\"<game><score>%ld</score><time>%ld</time></game>\")";
inline constexpr char kScoreSubmitLevel[] =
    "ScoreSubmit(\"<game><score>%ld</score><time>%ld</time><level>%d</level><sublevel>%d</sublevel></"
    "game>\")";
inline constexpr char kGameEnd[] = "GameEnd(\"<gamedata></gamedata>\")";
inline constexpr char kScoreBroadcast[] =
    "ScoreBroadcast(\"<game><score>%ld</score><time>%ld</time></game>\")";
inline constexpr char kMaxLevelReached[] = "MaxLevelReached";
inline constexpr char kGameBreak[] = "GameBreak(\"<data><breakpoint>%d</breakpoint></data>\")";
inline constexpr char kGameReady[] = "GameReady(\"<data><mode>%s</mode></data>\")";
inline constexpr char kSessionReady[] = "SessionReady(\"<data></data>\")";
inline constexpr char kGoDeluxe[] = "GoDeluxe";
inline constexpr char kCustomEvent[] = "CustomEvent(\"<gamedata>CustomEvent</gamedata>\")";
inline constexpr char kGamePaused[] = "GamePause(\"<data>true</data>\")";
inline constexpr char kGameResumed[] = "GamePause(\"<data>false</data>\")";

inline constexpr const char* kAllForms[] = {
    kScoreSubmit, kScoreSubmitLevel, kGameEnd,  kScoreBroadcast, kMaxLevelReached, kGameBreak,
    kGameReady,   kSessionReady,     kGoDeluxe, kCustomEvent,    kGamePaused,      kGameResumed,
};

}  // namespace hostevents
