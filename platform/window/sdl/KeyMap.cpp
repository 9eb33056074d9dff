/*
 * Translates SDL scancodes into Windows virtual-key codes, each paired with a flag that separates
 * keys sharing one code. Runs of consecutive scancodes are handled by arithmetic first, and the
 * switch takes the rest. Scancodes name physical positions, so the result follows the US key
 * arrangement whatever layout is active. The function keeps no state and ignores modifiers and Num
 * Lock.
 */
#include "platform/window/sdl/KeyMap.h"

#include <SDL2/SDL_scancode.h>

#include "platform/window/Window.h"

namespace win {

KeyCode KeyFromScancode(int scancode) {
  const int sc = scancode;
  // SDL numbers the letters consecutively, so the offset carries over: C is 2 past A, giving 'A' +
  // 2 = 'C'.
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return {'A' + (sc - SDL_SCANCODE_A), false};
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return {'1' + (sc - SDL_SCANCODE_1), false};
  // SDL places 0 after 9, while the character '0' comes before '1', so it cannot join the range
  // above.
  if (sc == SDL_SCANCODE_0) return {'0', false};
  // SDL does not number F13 directly after F12, so the higher function keys reach the default
  // case.
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return {VK_F1 + (sc - SDL_SCANCODE_F1), false};
  // The 1 skips VK_NUMPAD0 itself: keypad 7 is 6 past keypad 1, giving VK_NUMPAD0 + 7. Keypad 0 is
  // handled in the switch.
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return {VK_NUMPAD0 + 1 + (sc - SDL_SCANCODE_KP_1), false};
  switch (sc) {
    case SDL_SCANCODE_RETURN: return {VK_RETURN, false};
    case SDL_SCANCODE_ESCAPE: return {VK_ESCAPE, false};
    case SDL_SCANCODE_BACKSPACE: return {VK_BACK, false};
    case SDL_SCANCODE_TAB: return {VK_TAB, false};
    case SDL_SCANCODE_SPACE: return {VK_SPACE, false};
    case SDL_SCANCODE_MINUS: return {VK_OEM_MINUS, false};
    case SDL_SCANCODE_EQUALS: return {VK_OEM_PLUS, false};
    case SDL_SCANCODE_LEFTBRACKET: return {VK_OEM_4, false};
    case SDL_SCANCODE_RIGHTBRACKET: return {VK_OEM_6, false};
    case SDL_SCANCODE_BACKSLASH: return {VK_OEM_5, false};
    case SDL_SCANCODE_SEMICOLON: return {VK_OEM_1, false};
    case SDL_SCANCODE_APOSTROPHE: return {VK_OEM_7, false};
    case SDL_SCANCODE_GRAVE: return {VK_OEM_3, false};
    case SDL_SCANCODE_COMMA: return {VK_OEM_COMMA, false};
    case SDL_SCANCODE_PERIOD: return {VK_OEM_PERIOD, false};
    case SDL_SCANCODE_SLASH: return {VK_OEM_2, false};
    case SDL_SCANCODE_CAPSLOCK: return {VK_CAPITAL, false};
    case SDL_SCANCODE_PRINTSCREEN: return {VK_SNAPSHOT, true};
    case SDL_SCANCODE_SCROLLLOCK: return {VK_SCROLL, false};
    case SDL_SCANCODE_PAUSE: return {VK_PAUSE, false};
    case SDL_SCANCODE_INSERT: return {VK_INSERT, true};
    case SDL_SCANCODE_HOME: return {VK_HOME, true};
    case SDL_SCANCODE_PAGEUP: return {VK_PRIOR, true};
    case SDL_SCANCODE_DELETE: return {VK_DELETE, true};
    case SDL_SCANCODE_END: return {VK_END, true};
    case SDL_SCANCODE_PAGEDOWN: return {VK_NEXT, true};
    case SDL_SCANCODE_RIGHT: return {VK_RIGHT, true};
    case SDL_SCANCODE_LEFT: return {VK_LEFT, true};
    case SDL_SCANCODE_DOWN: return {VK_DOWN, true};
    case SDL_SCANCODE_UP: return {VK_UP, true};
    case SDL_SCANCODE_NUMLOCKCLEAR: return {VK_NUMLOCK, true};
    case SDL_SCANCODE_KP_DIVIDE: return {VK_DIVIDE, true};
    case SDL_SCANCODE_KP_MULTIPLY: return {VK_MULTIPLY, false};
    case SDL_SCANCODE_KP_MINUS: return {VK_SUBTRACT, false};
    case SDL_SCANCODE_KP_PLUS: return {VK_ADD, false};
    // Same code as the main Enter key; only the flag tells them apart.
    case SDL_SCANCODE_KP_ENTER: return {VK_RETURN, true};
    case SDL_SCANCODE_KP_0: return {VK_NUMPAD0, false};
    case SDL_SCANCODE_KP_PERIOD: return {VK_DECIMAL, false};
    case SDL_SCANCODE_LCTRL: return {VK_CONTROL, false};
    case SDL_SCANCODE_RCTRL: return {VK_CONTROL, true};
    // Both Shift keys give an identical result, unlike Ctrl and Alt, whose right-hand keys set the
    // flag.
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT: return {VK_SHIFT, false};
    case SDL_SCANCODE_LALT: return {VK_MENU, false};
    case SDL_SCANCODE_RALT: return {VK_MENU, true};
    // Unmapped keys, including negative values, yield an empty-brace KeyCode rather than an error.
    default: return {};
  }
}

}  // namespace win
