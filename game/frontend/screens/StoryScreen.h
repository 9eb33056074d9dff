// StoryScreen: the story page shown before the adventure starts and before
// every master challenge (the tenth level of each group of ten): the place
// name in the top band, the story in the bottom box, and a play button that
// Enter and Escape both press. Main thread only.
#pragma once

#include <memory>

#include "game/frontend/screens/CScreen.h"

class ImageButton;
class TTexture;

class StoryScreen : public CScreen {
 public:
  // The shipped stories: one before the adventure, one before each master.
  static constexpr int kLastStory = 10;

  StoryScreen();
  ~StoryScreen() override;

  void Draw() override;
  void OnMouseDown(int x, int y) override;
  void OnMouseMove(int x, int y) override;

  int GetStoryNumber() const { return mStoryNumber; }
  // The labels of the place name and of the story text.
  TString GetPlaceLabel() const;
  TString GetStoryLabel() const;
  const ImageButton& GetPlayButton() const { return *mPlay; }

 private:
  std::shared_ptr<TTexture> mBack, mTop, mBottom;
  std::unique_ptr<ImageButton> mPlay;
  int mStoryNumber = 0;
};
