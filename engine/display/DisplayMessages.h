// The message boxes of the display set-up: the user is told when the display
// cannot be set up at all and when the program switches between a window and
// full screen by itself. Each box is logged, kept in a record that tests read,
// and shown through the window layer (which shows nothing without a display).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class TDisplayMessage : uint8_t {
  kOutOfMemoryHosted = 1,  // low-memory mode under a host that sets the mode
  kPalettisedHosted,       // 8-bit desktop inside a parent window
  kTooSmallHosted,         // the window does not fit the desktop, inside a parent window
  kNoWindowMemoryHosted,   // too little video memory for a window, inside a parent window
  kReconfiguring,          // switching to the low-memory mode
  kTooFewColours,          // 16 colours or fewer: no display at all
  kPalettisedSwitch,       // the fallbacks of a failed window
  kTooSmallSwitch,
  kNoWindowMemorySwitch,
  kFallbackFailed,    // neither mode works
  kFullScreenFailed,  // full screen failed, a window is used
  kWindowFailed,      // a window failed, full screen is tried
};

// Icons of a message box.
enum : uint32_t { kIconNone = 0, kIconError = 0x10, kIconExclamation = 0x30 };  // as the window layer's MB_ICON*

struct TDisplayMessageRecord {
  int row = 0;  // 1 to 12, the order of the enumeration above
  std::string caption, text;
  uint32_t icon = 0;
  uintptr_t owner = 0;
};

// Shows message `m` with the given owner window (0: none).
void ShowDisplayMessage(TDisplayMessage m, uintptr_t owner = 0);
const char* DisplayMessageText(TDisplayMessage m);
// The boxes shown since the last call, oldest first; the record is emptied.
std::vector<TDisplayMessageRecord> TakeDisplayMessages();
