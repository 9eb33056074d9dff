// The game's side of the channel to the web page that hosts it.
//
// Page to game: the host control posts WM_USER with a command code (HostCommand).
// Game to page: an event is a short script text posted to the parent window in
// 8-byte pieces, the terminating zero included (bytes 0-3 in wParam, 4-7 in lParam,
// little-endian). Only the web editions use the channel: the first ("-corvex" or
// "-xk=") waits after some events with the game clock stopped until the page
// answers; the second ("-halvo") never waits after its own events and reports pauses.
//
// Main thread only, except HostGetWaitTime, which engine time reads on any thread.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/TClock.h"
#include "platform/window/Window.h"

// The game's playing time; reported in score events, stopped while the page is waited for.
TClock& GetGameClock();

void SetCorvexEdition();
void SetHalvoEdition();
bool IsCorvexEdition();
bool IsHalvoEdition();
void SetUpsellLevels(int levels);
void SetMaxLevels(int levels);

// The window that receives events (the "-wnd=" window); 0 sends nothing.
void HostSetParentWindow(win::HWND parent);

void HostCommand(int code);
// Posts one event text; `wait` opens a wait in the first edition. False when a piece
// could not be posted (logged).
bool HostPostEvent(const char* text, bool wait);

void HostScoreSubmit(long score);
void HostGameEnd();
void HostScoreBroadcast(long score);
void HostMaxLevelReached();
void HostGameBreak();
void HostGameReady(const char* mode);
void HostSessionReady();
void HostGoDeluxe();
void HostGamePause(bool paused);

void HostSetLevel(int level, int sublevel);
void HostSetUserMute(bool muted);
// The player's own mute choice as last given to the channel.
bool HostIsUserMuted();
bool HostTakeMenuRequest();
bool HostTakeRestartRequest();
bool HostIsWaiting();
// Milliseconds spent waiting for the page; engine time leaves them out.
int HostGetWaitTime();

// Tests: a replacement for the millisecond tick count (empty restores it), a hook that
// stands for the sound manager's master volume, and a return to the start state.
void HostSetTickSource(std::function<uint32_t()> ticks);
struct HostVolumeHook {
  std::function<float()> get;
  std::function<void(float)> set;
};
void HostSetVolumeHook(HostVolumeHook hook);
void HostReset();
