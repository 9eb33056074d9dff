/*
 * Runs a fade state machine, advanced one step per Update, over the sound manager's music group.
 * SwitchTo only records the wanted track and begins the fade out; later updates stop the old
 * track, start the new one and raise the volume. Replay follows each step and shares mRemaining
 * with the start, so one countdown covers the first play and the loops.
 */
#include "game/playdraw/MusicPlayer.h"

#include "engine/sound/TSound.h"
#include "engine/sound/TSoundManager.h"
#include "game/playdraw/GameResources.h"

namespace {

constexpr float kFadeStep = 0.01f;
constexpr float kUpdateSeconds = 0.01f;
// A hundred steps of 0.01 do not add up to exactly 1 in floats.
constexpr float kFadeSlack = 0.0001f;

float (*gMusicLevel)() = nullptr;

bool ValidTrack(int track) {
  return track >= 0 && track < static_cast<int>(gRes.music.size());
}

}  // namespace

MusicPlayer& GetMusicPlayer() {
  static MusicPlayer player;
  return player;
}

void SetMusicLevelSource(float (*source)()) {
  gMusicLevel = source;
}

void MusicPlayer::ApplyVolume() {
  mVolume = gMusicLevel ? gMusicLevel() : 1.0f;
}

void MusicPlayer::SwitchTo(int track) {
  mPrevious = mCurrent;
  mCurrent = track;
  // In kStarting the fade is already at 0, so the next Update can start the track at once.
  if (mState != kStarting) mState = kFadingOut;
}

void MusicPlayer::Pause(bool pause) {
  mPaused = pause;
  if (mCurrent >= 0) PauseTrack(mCurrent, pause);
}

void MusicPlayer::Update() {
  switch (mState) {
    case kStarting:
      if (mPrevious >= 0) {
        StopMusic();
        mPrevious = -1;
      }
      // With no track the state stays kStarting until SwitchTo names one.
      if (mCurrent >= 0) {
        // Set before the play, so that the track does not begin at the group's earlier volume.
        SetMusicVolume(mVolume * mFade);
        mRemaining = PlayTrack(mCurrent);
        mState = kFadingIn;
      }
      break;
    case kFadingIn:
      mFade += kFadeStep;
      if (mFade >= 1 - kFadeSlack) {
        mFade = 1;
        mState = kPlaying;
      }
      SetMusicVolume(mVolume * mFade);
      break;
    case kFadingOut:
      // Goes down from the present level: a switch at 0.4 during a fade in needs about forty
      // updates.
      mFade -= kFadeStep;
      if (mFade <= kFadeSlack) {
        mFade = 0;
        mState = kStarting;
      }
      SetMusicVolume(mVolume * mFade);
      break;
    default:
      break;
  }
  Replay();
}

// The loop: the countdown of the current play, and a new play when it ends.
void MusicPlayer::Replay() {
  if (mPaused) return;
  if (mRemaining > 0) mRemaining -= kUpdateSeconds;
  // An empty slot answers 0, so it is tried again at the next update.
  if (mRemaining <= 0 && mCurrent != -1) mRemaining = PlayTrack(mCurrent);
}

void MusicPlayer::StopMusic() {
  if (TSoundManager* manager = TSoundManager::Get()) manager->StopSounds(kSoundGroupMusic);
}

void MusicPlayer::SetMusicVolume(float volume) {
  if (TSoundManager* manager = TSoundManager::Get()) manager->SetGroupVolume(kSoundGroupMusic, volume);
}

float MusicPlayer::PlayTrack(int track) {
  if (!ValidTrack(track) || !gRes.music[track]) return 0;
  gRes.music[track]->Play(false);
  return gRes.music[track]->GetLength();
}

void MusicPlayer::PauseTrack(int track, bool pause) {
  if (ValidTrack(track) && gRes.music[track]) gRes.music[track]->PauseAll(pause);
}
