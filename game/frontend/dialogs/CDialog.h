// CDialog: the base of the game's dialogs, a panel of nine tiled frame
// textures drawn over its screen.
//
// It unrolls from its centre line when it opens and rolls up when it closes,
// with a scroll sound each way; while open it takes its screen's input in its
// own local coordinates (origin at the top-left corner of the visible part);
// when it has finished closing, the screen reads the follow-up screen or
// dialog from it and deletes it. Owned by its screen. Main thread only.
#pragma once

#include "engine/core/TString.h"

class ImageButton;

class CDialog {
 public:
  // Plays the opening sound.
  CDialog();
  virtual ~CDialog() = default;
  CDialog(const CDialog&) = delete;
  CDialog& operator=(const CDialog&) = delete;

  // The frame, the clip to the visible part, the title, then Draw.
  virtual void DrawFrame();
  // The contents, in local coordinates, clipped to the visible part.
  virtual void Draw() {}
  // OnUpdate, then one step of opening or closing.
  virtual void Update();
  virtual void OnUpdate() {}
  // Display coordinates in; while open, passed on in local coordinates.
  virtual void MouseDown(int x, int y);
  virtual void OnMouseDown(int, int) {}
  virtual void MouseUp(int x, int y);
  virtual void OnMouseUp(int, int) {}
  virtual void MouseMove(int x, int y);
  virtual void OnMouseMove(int, int) {}
  // Enter and Escape press the default and cancel buttons; other keys go to
  // OnKeyChar. Nothing while closing.
  virtual void KeyChar(int key);
  virtual void OnKeyChar(int) {}
  // Start closing (with the closing sound); with a follow-up dialog or screen.
  virtual void Close();
  virtual void CloseToDialog(const TString& name, int argument);
  void CloseToScreen(const TString& name, int argument);

  // Width from the centre tile times `across` plus the two side tiles; height
  // from the centre tile times `down`; both at the interface scale.
  void SetSizeInTiles(int across, int down);
  struct FrameSize {
    int width = 0, height = 0;
  };
  // The same from the frame textures' sizes in texels.
  static FrameSize FrameSizeOf(int across, int down, int centreWidth, int centreHeight, int leftWidth,
                               int rightWidth);

  // Display point to local coordinates.
  int LocalX(int x) const { return x + mWidth / 2 - mCenterX; }
  int LocalY(int y) const { return y + mShownHeight / 2 - mCenterY; }

  bool IsOpen() const { return mOpen; }
  bool IsFinished() const { return mFinished; }
  // Starts closing with no follow-up and no sound (a dialog requested over it).
  void StopOpen() { mOpen = false; }
  float GetProgress() const { return mProgress; }
  int GetWidth() const { return mWidth; }
  int GetHeight() const { return mHeight; }
  int GetShownHeight() const { return mShownHeight; }
  const TString& GetTitle() const { return mTitle; }
  const TString& GetNextScreenName() const { return mNextScreenName; }
  int GetNextScreenArgument() const { return mNextScreenArgument; }
  const TString& GetNextDialogName() const { return mNextDialogName; }
  int GetNextDialogArgument() const { return mNextDialogArgument; }

  static constexpr float kFullyOpen = 3.0f;

 protected:
  float mProgress = 0;
  bool mOpen = true;
  int mWidth = 0;
  int mHeight = 0;
  int mShownHeight = 0;
  int mTilesAcross = 1;
  int mTilesDown = 1;
  bool mFinished = false;
  int mCenterX = 400;
  int mCenterY = 320;
  int mNextDialogArgument = 0;
  int mArgument = 0;
  int mNextScreenArgument = 0;
  TString mNextScreenName;
  TString mNextDialogName;
  TString mTitle;
  // Owned by the subclass.
  ImageButton* mDefaultButton = nullptr;
  ImageButton* mCancelButton = nullptr;

 private:
  void StartClosing();
  void DrawBar(int firstTexture, int y, float alpha) const;
  void DrawMiddle() const;
};
