/*
 * Looks up the fixed wording of a display message, logs it, adds it to a record and shows it as a
 * message box. The enumeration value selects the row of one constant table, which supplies the
 * icon, caption and text. The record is shared by all callers behind a mutex and grows until
 * TakeDisplayMessages empties it.
 */
#include "engine/display/DisplayMessages.h"

#include <mutex>

#include "engine/core/Log.h"
#include "platform/window/Window.h"

namespace {

struct Box {
  uint32_t icon;
  const char* caption;
  const char* text;
};

// The rows stand in the order of TDisplayMessage, since BoxOf finds them by position alone. A new
// message has to be inserted at the same place in both.
constexpr Box kBoxes[] = {
    {kIconExclamation, "Error",
     "You cannot run this application at your current screen resolution or bit depth (out of memory). "
     "Change your display settings and run again. Closing other applications might also help."},
    {kIconExclamation, "Error",
     "You cannot run this application when your video mode is 8 bits or less. Change your display settings "
     "and run again."},
    {kIconExclamation, "Error",
     "You cannot run this application at your current screen resolution. Change your display settings and "
     "run again."},
    {kIconExclamation, "Error",
     "You cannot run this application at your current screen resolution or bit depth (out of memory). "
     "Change your display settings and run again."},
    {kIconExclamation, "Reconfiguring",
     "Your video card doesn't have enough memory in the current mode. Changing to another mode. This "
     "setting will be saved so you won't see this box again. This will take less than a minute. Press OK "
     "to continue."},
    {kIconNone, "Error",
     "DirectX requires that you have your screen set to 256 color mode or higher for any DirectX "
     "application to run. Please go to your control panel and select 256 color mode or install new video "
     "drivers to run this game. Exiting."},
    {kIconNone, "Error", "Cannot run in 256 color mode or lower in a window. Switching to full screen."},
    {kIconNone, "Error",
     "Cannot run in a window when your desktop is set to 800x600 or lower resolution. Switching to full "
     "screen."},
    {kIconNone, "Error", "Cannot run in a window: Insufficient video memory. Switching to full screen."},
    {kIconError, "Error",
     "Failed to initialize window. Please try running the game again. If that doesn't help, try changing "
     "the screen resolution and color depth. If that fails, then your video card does not support this "
     "game."},
    {kIconNone, "Error",
     "Failed to initialize full screen mode. Your video card is not supported. Trying to run in a window."},
    {kIconNone, "Error", "Failed to initialize windowed mode. Trying full screen."},
};

// Guards gRecord, which is touched only while this is held.
std::mutex gRecordMutex;
std::vector<TDisplayMessageRecord> gRecord;

const Box& BoxOf(TDisplayMessage m) {
  // The enumeration starts at 1, so kOutOfMemoryHosted reads row 0 and kWindowFailed, value 12,
  // reads row 11. The value must be one of the enumerators, because the index is not checked.
  return kBoxes[int(m) - 1];
}

}  // namespace

const char* DisplayMessageText(TDisplayMessage m) {
  return BoxOf(m).text;
}

void ShowDisplayMessage(TDisplayMessage m, uintptr_t owner) {
  const Box& box = BoxOf(m);
  LogMessage("Message box (%s): %s", box.caption, box.text);
  {
    // The inner scope releases the lock before the box is shown, so an open box does not block
    // another thread that records or takes messages. The entry is already in the record while the
    // box is up.
    std::lock_guard<std::mutex> lock(gRecordMutex);
    gRecord.push_back({int(m), box.caption, box.text, box.icon, owner});
  }
  win::MessageBox(owner, box.text, box.caption, box.icon);
}

std::vector<TDisplayMessageRecord> TakeDisplayMessages() {
  std::lock_guard<std::mutex> lock(gRecordMutex);
  std::vector<TDisplayMessageRecord> out;
  // The swap hands over the entries without copying their strings and leaves the record empty in
  // the same locked step.
  out.swap(gRecord);
  return out;
}
