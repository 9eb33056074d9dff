// The window-layout script object: one script state for the whole interface.
// Minimal form until the layout scripts exist.
#pragma once

class TWindowScript {
 public:
  TWindowScript() = default;
  virtual ~TWindowScript() = default;
  TWindowScript(const TWindowScript&) = delete;
  TWindowScript& operator=(const TWindowScript&) = delete;
};
