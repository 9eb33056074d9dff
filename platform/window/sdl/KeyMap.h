// Virtual-key codes for SDL scancodes.
#pragma once

namespace win {

struct KeyCode {
  int vk = 0;             // 0: a key the program does not know
  bool extended = false;  // the navigation cluster, arrows, right Ctrl/Alt, keypad Enter and '/'
};

// `scancode` is an SDL_Scancode value.
KeyCode KeyFromScancode(int scancode);

}  // namespace win
