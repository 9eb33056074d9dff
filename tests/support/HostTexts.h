// The game's events as the host control receives them: texts posted to a
// foreign window of the null window backend in 8-byte pieces, rebuilt.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/window/TestHooks.h"

// The texts posted to `host` since the last call, each complete at the piece
// that holds its terminating zero; `pieces`, when given, gets the pieces taken.
inline std::vector<std::string> TakeHostTexts(win::HWND host, int* pieces = nullptr) {
  std::vector<std::string> texts;
  std::string current;
  win::Msg m;
  int count = 0;
  while (win::TestTakeForeignMessage(host, &m)) {
    ++count;
    char bytes[8];
    const uint32_t lo = static_cast<uint32_t>(m.wParam), hi = static_cast<uint32_t>(m.lParam);
    memcpy(bytes, &lo, 4);
    memcpy(bytes + 4, &hi, 4);
    const size_t n = strnlen(bytes, 8);
    current.append(bytes, n);
    if (n < 8) {
      texts.push_back(current);
      current.clear();
    }
  }
  if (pieces) *pieces = count;
  return texts;
}
