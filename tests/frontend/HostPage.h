// A stand-in for the web page of the first web edition: a foreign window that
// receives the game's events, rebuilt from their 8-byte pieces.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "engine/host/HostChannel.h"
#include "engine/platform/CommandLine.h"
#include "game/play/GameState.h"
#include "platform/window/TestHooks.h"

struct HostPage {
  static constexpr win::HWND kWindow = 0x77;

  ~HostPage() { Close(); }
  void Open() {
    open = true;
    win::Init(win::Backend::kNull);
    win::TestAddForeignWindow(kWindow, 800, 600);
    HostReset();
    SetCommandLine("-wnd=77 -corvex");
    HostSetParentWindow(kWindow);
    SetCorvexEdition();
    gCorvexEdition = true;
  }
  void Close() {
    if (!open) return;
    open = false;
    gCorvexEdition = false;
    HostReset();
    SetCommandLine(nullptr);
    win::Shutdown();
    win::TestClearForeignWindows();
  }
  // The texts posted since the last call.
  std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    std::string text;
    win::Msg m;
    while (win::TestTakeForeignMessage(kWindow, &m)) {
      char bytes[8];
      const uint32_t lo = static_cast<uint32_t>(m.wParam), hi = static_cast<uint32_t>(m.lParam);
      memcpy(bytes, &lo, 4);
      memcpy(bytes + 4, &hi, 4);
      const size_t n = strnlen(bytes, 8);
      text.append(bytes, n);
      if (n == 8) continue;
      texts.push_back(text);
      text.clear();
    }
    return texts;
  }
  // Only the event names (the text before its opening parenthesis).
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const std::string& text : Texts()) names.push_back(text.substr(0, text.find('(')));
    return names;
  }

  bool open = false;
};
