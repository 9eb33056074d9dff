// The movie player control as the movie window drives it: a component in a
// child window of the main window, reached by the names of its properties
// and methods ("Movie", "Loop", "Playing", "FlashVersion", "Stop", "Play",
// "GetVariable", "SetVariable"), and the backend that makes such controls.
//
// This platform has no movie player component: the backend in use reports
// that no control host is present, so every movie start fails and the game
// shows its still images instead. Tests put a scripted backend in its place.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "engine/core/TRect.h"
#include "engine/core/TString.h"

class TMovieControl {
 public:
  // A property value or a method's result: a text, a boolean or an integer.
  using Value = std::variant<TString, bool, int32_t>;

  virtual ~TMovieControl() = default;
  // Whether the control's window still exists.
  virtual bool IsAlive() const = 0;
  virtual bool SetProperty(const TString& name, const Value& value) = 0;
  // An integer or boolean property (a boolean reads as 0 or 1).
  virtual bool GetProperty(const TString& name, int32_t* value) = 0;
  // Calls a method with zero, one or two text arguments.
  virtual bool CallMethod(const TString& name, const std::vector<TString>& args, Value* result) = 0;
  // Right-button presses no longer reach the control (no context menu).
  virtual void SuppressContextMenu() = 0;
};

class TMovieBackend {
 public:
  virtual ~TMovieBackend() = default;
  // Set-up on the first start; false when the platform has no control host.
  virtual bool Initialise() = 0;
  // A control of the programmatic identifier in a child window covering
  // `area` of the main window; null when it cannot be made.
  virtual std::unique_ptr<TMovieControl> CreateControl(const TString& progId, const TRect& area) = 0;
  // A window over `area` under which the mouse buttons keep reaching the game.
  virtual bool CreateBlocker(const TRect& area) = 0;
  virtual void DestroyBlocker() = 0;
  // The main window's pointer becomes the standard arrow.
  virtual void UseArrowCursor() = 0;
};

// The backend of this platform: no control host.
class TNoMovieBackend : public TMovieBackend {
 public:
  bool Initialise() override { return false; }
  std::unique_ptr<TMovieControl> CreateControl(const TString&, const TRect&) override { return nullptr; }
  bool CreateBlocker(const TRect&) override { return false; }
  void DestroyBlocker() override {}
  void UseArrowCursor() override {}
};
