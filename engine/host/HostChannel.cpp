/*
 * Keeps the state shared with the host page and turns game calls into posted events and page
 * commands into state changes. Events with values go through PostFormatted, and all events end in
 * HostPostEvent, which splits the text into messages and may open a wait. HostCommand closes the
 * wait when the page answers. The waiting and paused flags together decide whether the game clock
 * runs, and UpdateMute derives the sound volume from the flags. The edition has to be set first,
 * since most calls do nothing without one.
 */
#include "engine/host/HostChannel.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/host/HostEvents.h"
#include "engine/platform/CommandLine.h"
#include "engine/services/EngineLinks.h"
#include "platform/sys/Sys.h"

namespace {

// Everything here is plain data for the main thread, and HostReset restores it by assigning a
// fresh object.
struct HostState {
  bool corvexEdition = false, halvoEdition = false;
  bool menuRequest = false, restartRequest = false;
  // The first two are requests to mute; channelMuted records that the volume is now 0 because of
  // this channel and that savedVolume holds the value to restore.
  bool hostMuted = false, userMuted = false, channelMuted = false;
  float savedVolume = 0.0f;
  bool gamePaused = false;
  bool waiting = false;
  uint32_t waitStart = 0;
  bool sessionStarted = false, sessionReadySent = false;
  uint32_t lastBroadcastTick = 0;
  long lastBroadcastScore = 0;
  int level = 0, sublevel = 0;
  int breakpoint = 0;
  int upsellLevels = -1, maxLevels = -1;
  win::HWND parent = 0;
};

HostState gHost;
// Read by the sound thread through engine time, so kept apart and atomic.
std::atomic<int> gWaitTotal{0};
std::atomic<bool> gTimedEdition{false};  // a web edition: waits leave engine time
std::function<uint32_t()> gTicks;
HostVolumeHook gVolume;

bool AnyEdition() { return gHost.corvexEdition || gHost.halvoEdition; }
uint32_t Ticks() { return gTicks ? gTicks() : sys::Ticks(); }

float MasterVolume() {
  if (gVolume.get) return gVolume.get();
  return GetSoundMasterVolume();
}

void SetMasterVolume(float volume) {
  if (gVolume.set) return gVolume.set(volume);
  SetSoundMasterVolume(volume);
}

void UpdateMute() {
  HostState& h = gHost;
  // Any one reason is enough to mute. Outside the second edition, sound also stays off until a
  // session has started.
  const bool mute = h.hostMuted || h.gamePaused || h.waiting || h.userMuted || (!h.halvoEdition && !h.sessionStarted);
  // The volume is saved only on the change to muted. Saving again while muted would store the 0
  // set here and lose the player's volume.
  if (mute && !h.channelMuted) {
    h.savedVolume = MasterVolume();
    SetMasterVolume(0.0f);
    h.channelMuted = true;
  } else if (!mute && h.channelMuted) {
    SetMasterVolume(h.savedVolume);
    h.channelMuted = false;
    h.savedVolume = 0.0f;
  }
}

void BeginWait() {
  // A second wait does not nest: the first start time is kept, and one EndWait closes it.
  if (gHost.waiting) return;
  gHost.waiting = true;
  gHost.waitStart = Ticks();
  // A paused game has already stopped the clock.
  if (!gHost.gamePaused) GetGameClock().Pause();
}

void EndWait() {
  if (!gHost.waiting) return;
  gHost.waiting = false;
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x100 it is
  // 512.
  gWaitTotal.fetch_add(static_cast<int>(Ticks() - gHost.waitStart));
  gHost.waitStart = 0;
  // If the game was paused during the wait, the clock stays stopped until HostGamePause(false).
  if (!gHost.gamePaused) GetGameClock().Start();
}

long GameSeconds() { return static_cast<long>(GetGameClock().GetTime() / 1000); }

// Builds an event text within the fixed event buffer and posts it.
void PostFormatted(bool wait, const char* format, ...) __attribute__((format(printf, 2, 3)));
void PostFormatted(bool wait, const char* format, ...) {
  char text[256] = {};
  va_list args;
  va_start(args, format);
  const int n = vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // vsnprintf returns the full length it needed, so 256 or more means the text was cut. A cut text
  // would be broken script for the page, so it is dropped whole.
  if (n < 0 || n >= static_cast<int>(sizeof text)) {
    LogMessage("Host event too long, not sent: %.40s", text);
    return;
  }
  HostPostEvent(text, wait);
}

}  // namespace

TClock& GetGameClock() {
  static TClock clock;
  return clock;
}

void SetCorvexEdition() {
  gHost.corvexEdition = true;
  gTimedEdition = true;
}
void SetHalvoEdition() {
  gHost.halvoEdition = true;
  gTimedEdition = true;
}
bool IsCorvexEdition() { return gHost.corvexEdition; }
bool IsHalvoEdition() { return gHost.halvoEdition; }
void SetUpsellLevels(int levels) { gHost.upsellLevels = levels; }
void SetMaxLevels(int levels) { gHost.maxLevels = levels; }
void HostSetParentWindow(win::HWND parent) { gHost.parent = parent; }

bool HostPostEvent(const char* text, bool wait) {
  if (HasXkOption()) {
    // A host that manages full screen itself takes no events.
    gHost.sessionStarted = true;
    return true;
  }
  if (!gHost.parent) {
    LogMessage("Host event without a host window, not sent: %.40s", text);
    return false;
  }
  bool allPosted = true;
  const size_t length = strlen(text);
  // The bound includes the terminating zero. "GoDeluxe" has 8 characters and so takes two
  // messages, the second holding only zeros; "MaxLevelReached" with its zero fills exactly two.
  for (size_t at = 0; at <= length; at += 8) {
    uint8_t piece[8] = {};
    memcpy(piece, text + at, std::min<size_t>(8, length + 1 - at));
    // The top byte is widened to unsigned first, because shifting a value of 128 or more by 24
    // would not fit an int.
    const uint32_t lo = piece[0] | piece[1] << 8 | piece[2] << 16 | static_cast<uint32_t>(piece[3]) << 24;
    const uint32_t hi = piece[4] | piece[5] << 8 | piece[6] << 16 | static_cast<uint32_t>(piece[7]) << 24;
    if (!win::PostMessage(gHost.parent, win::WM_USER, lo, static_cast<int32_t>(hi))) allPosted = false;
  }
  if (!allPosted) LogMessage("Host event not delivered whole: %.40s", text);
  // Only the sender's wish and the edition decide this; the wait ends when HostCommand receives 5,
  // 6, 7, 9 or 10.
  if (wait && !gHost.halvoEdition) BeginWait();
  UpdateMute();
  return allPosted;
}

void HostCommand(int code) {
  if (!AnyEdition()) return;
  switch (code) {
    case 1: gHost.menuRequest = true; break;
    case 2: gHost.hostMuted = true; break;
    case 3: gHost.hostMuted = false; break;
    case 4:
      if (HasXkOption() && win::GetCapture()) win::ReleaseCapture();
      BeginWait();
      break;
    // A new session: broadcast limits, pause flag and playing time start over. The pause flag is
    // cleared before EndWait, which would otherwise leave the clock stopped.
    case 7:
      gHost.sessionStarted = true;
      gHost.lastBroadcastTick = 0;
      gHost.lastBroadcastScore = 0;
      gHost.gamePaused = false;
      GetGameClock().Reset();
      GetGameClock().Start();
      EndWait();
      gHost.breakpoint = 0;
      break;
    case 8: gHost.restartRequest = true; break;
    case 5:
    case 6:
    case 9:
    case 10: EndWait(); break;
    default: break;
  }
  UpdateMute();
}

void HostScoreSubmit(long score) {
  if (gHost.halvoEdition) {
    PostFormatted(false, hostevents::kScoreSubmitLevel, score, GameSeconds(), gHost.level, gHost.sublevel);
  } else if (gHost.corvexEdition) {
    PostFormatted(false, hostevents::kScoreSubmit, score, GameSeconds());
  }
}

void HostGameEnd() {
  if (!AnyEdition()) return;
  // Cleared before the post, so that the UpdateMute call inside HostPostEvent already sees the
  // session as over.
  gHost.sessionStarted = false;
  HostPostEvent(hostevents::kGameEnd, true);
}

void HostScoreBroadcast(long score) {
  // An unchanged score is not sent again, and a changed one at most once a second. A score held
  // back here is not queued; it goes out when a later call passes the time test.
  if (!AnyEdition() || score == gHost.lastBroadcastScore) return;
  const uint32_t now = Ticks();
  if (now - gHost.lastBroadcastTick < 1000) return;
  gHost.lastBroadcastTick = now;
  gHost.lastBroadcastScore = score;
  PostFormatted(false, hostevents::kScoreBroadcast, score, GameSeconds());
}

void HostMaxLevelReached() { HostPostEvent(hostevents::kMaxLevelReached, false); }

void HostGameBreak() {
  if (!AnyEdition()) return;
  ++gHost.breakpoint;
  PostFormatted(true, hostevents::kGameBreak, gHost.breakpoint);
}

void HostGameReady(const char* mode) {
  if (!AnyEdition()) return;
  PostFormatted(true, hostevents::kGameReady, mode ? mode : "");
}

void HostSessionReady() {
  // Sent once until HostReset, however often it is called.
  if (!AnyEdition() || gHost.sessionReadySent) return;
  gHost.sessionReadySent = true;
  HostPostEvent(hostevents::kSessionReady, true);
}

void HostGoDeluxe() {
  if (gHost.halvoEdition) {
    HostPostEvent(hostevents::kGoDeluxe, false);
  } else if (gHost.corvexEdition) {
    HostPostEvent(hostevents::kCustomEvent, false);
  }
}

void HostGamePause(bool paused) {
  if (paused == gHost.gamePaused) return;
  gHost.gamePaused = paused;
  // The clock is already stopped during a wait, so only the flag changes and no event is sent;
  // EndWait reads the flag later.
  if (gHost.waiting) return;
  if (paused) {
    GetGameClock().Pause();
  } else {
    GetGameClock().Start();
  }
  if (gHost.halvoEdition)
    HostPostEvent(paused ? hostevents::kGamePaused : hostevents::kGameResumed, true);
}

void HostSetLevel(int level, int sublevel) {
  gHost.level = level;
  gHost.sublevel = sublevel;
}

void HostSetUserMute(bool muted) {
  gHost.userMuted = muted;
  UpdateMute();
}

bool HostIsUserMuted() {
  return gHost.userMuted;
}

bool HostTakeMenuRequest() {
  const bool request = AnyEdition() && gHost.menuRequest;
  // Reading clears the request, so one command from the page gives one true result. It is cleared
  // without an edition too.
  gHost.menuRequest = false;
  return request;
}

bool HostTakeRestartRequest() {
  const bool request = AnyEdition() && gHost.restartRequest;
  gHost.restartRequest = false;
  return request;
}

bool HostIsWaiting() { return AnyEdition() && gHost.waiting; }
int HostGetWaitTime() { return gTimedEdition ? gWaitTotal.load() : 0; }

void HostSetTickSource(std::function<uint32_t()> ticks) { gTicks = std::move(ticks); }
void HostSetVolumeHook(HostVolumeHook hook) { gVolume = std::move(hook); }

void HostReset() {
  // The tick source and the volume hook are kept apart from this state and stay installed.
  gHost = HostState{};
  gWaitTotal = 0;
  gTimedEdition = false;
  GetGameClock().Reset();
}
