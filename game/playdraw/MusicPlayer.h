// The music player: one track at a time from the music slots, faded in and out
// over a hundred updates, looped by counting the track's length down by a
// hundredth of a second per update (the count stands still while paused).
// Main thread only; Update once per frame.
#pragma once

class MusicPlayer {
 public:
  enum State : int { kFadingOut = 0, kStarting = 1, kFadingIn = 2, kPlaying = 3 };

  virtual ~MusicPlayer() = default;

  // The player's music level from the current profile.
  void ApplyVolume();
  // -1 stops the music.
  void SwitchTo(int track);
  void Pause(bool pause);
  void Update();

  int mPrevious = -1;
  int mCurrent = -1;
  int mState = kStarting;
  float mFade = 0;
  float mVolume = 0;
  float mRemaining = 0;
  bool mPaused = false;

 protected:
  // The sound side, through the sound manager and the music slots by default.
  virtual void StopMusic();
  virtual void SetMusicVolume(float volume);
  // Starts a track; answers its length in seconds (0 when there is none).
  virtual float PlayTrack(int track);
  virtual void PauseTrack(int track, bool pause);

 private:
  void Replay();
};

// The one player of the game.
MusicPlayer& GetMusicPlayer();

// The music level the player chose (0 to 1). The front end installs the
// profile's reader; without one the level is 1.
void SetMusicLevelSource(float (*source)());
