// The page: a top-level X window in which the control makes its own, and the X
// errors the page's connection receives, counted.
#pragma once

#include <string>

namespace pagehost {

class PageWindow {
 public:
  PageWindow() = default;
  ~PageWindow();
  PageWindow(const PageWindow&) = delete;
  PageWindow& operator=(const PageWindow&) = delete;

  // Opens $DISPLAY and shows a window of the size; false with a reason.
  bool Open(int width, int height, std::string* error);
  unsigned long Id() const { return mWindow; }
  int Descriptor() const;
  // Reads the page's events; false once the user closed the window or it is gone.
  bool ReadEvents();
  // True once the user closed the window or another client destroyed it (not
  // by Destroy).
  bool ClosedFromOutside() const { return mClosed; }
  void Destroy();
  // Writes the window's picture, children included, as a PNG.
  bool Shot(const std::string& path, std::string* error);
  // X errors the page's connection has received.
  static int ErrorCount();

 private:
  void* mDisplay = nullptr;
  unsigned long mWindow = 0;
  unsigned long mDeleteAtom = 0;
  bool mOpen = false;
  bool mClosed = false;
  int mWidth = 0, mHeight = 0;
};

}  // namespace pagehost
