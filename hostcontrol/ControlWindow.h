// The control's window: an X child window of the host's, on an X connection of the
// control's own, drawn white with a one-pixel black frame and a text centred on its
// base line. The game's window becomes its child; messages of the page channel
// travel through it (platform/window/x11/XBridge).
//
// Host's thread only: Xlib is called on no other thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/window/x11/XBridge.h"

namespace vctl {

// What the window's events tell the control.
class WindowListener {
 public:
  virtual ~WindowListener() = default;
  // A message of the page channel sent to the window (posted, or sent and waiting
  // for the answer, which the control gives with ControlWindow::Answer).
  virtual void OnChannelMessage(const win::xbridge::Packet& packet) = 0;
  // A child window was shown inside the control's window.
  virtual void OnChildShown() = 0;
  // The window was destroyed (by the host, with its parent).
  virtual void OnWindowGone() = 0;
};

class ControlWindow {
 public:
  ControlWindow() = default;
  ~ControlWindow();
  ControlWindow(const ControlWindow&) = delete;
  ControlWindow& operator=(const ControlWindow&) = delete;

  // Opens the display (null: $DISPLAY) and makes the window inside `parent`; false
  // with a reason when the display or the parent cannot be had.
  bool Create(const char* displayName, unsigned long parent, int x, int y, int width, int height,
              std::string* error);
  unsigned long Id() const { return mWindow; }
  bool Alive() const { return mWindow != 0 && !mGone; }
  // The X connection's descriptor; -1 before Create.
  int Descriptor() const;

  // Reads every event that has arrived and reports it to `listener`; redraws when
  // the window was exposed or resized.
  void ReadEvents(WindowListener* listener);
  // True when events wait in the connection's queue (read already, not yet handled).
  bool EventsQueued() const;

  void SetText(const std::string& text);
  const std::string& Text() const { return mText; }

  // The first child window (the game's), 0 when there is none.
  unsigned long FirstChild() const;
  // Posts a message to the first child; false when there is none.
  bool PostToFirstChild(uint32_t message, uint32_t wParam, uint32_t lParam);
  void Answer(const win::xbridge::Packet& packet, uint32_t result);
  // Destroys the window (and with it the game's); the connection stays open.
  void Destroy();
  // Destroys the window and closes the connection.
  void Close();
  void Flush();

 private:
  void Draw();

  void* mDisplay = nullptr;  // Display*
  unsigned long mWindow = 0;
  bool mGone = false;
  void* mGc = nullptr;    // GC
  void* mFont = nullptr;  // XFontStruct*
  std::string mText;
};

}  // namespace vctl
