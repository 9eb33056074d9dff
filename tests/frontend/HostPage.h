// A stand-in for the web page of the first web edition: a foreign window that
// receives the game's events, rebuilt from their 8-byte pieces.
#pragma once

#include <string>
#include <vector>

#include "engine/host/HostChannel.h"
#include "engine/platform/CommandLine.h"
#include "game/play/GameState.h"
#include "platform/window/TestHooks.h"
#include "support/HostTexts.h"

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
  std::vector<std::string> Texts() { return TakeHostTexts(kWindow); }
  // Only the event names (the text before its opening parenthesis).
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const std::string& text : Texts()) names.push_back(text.substr(0, text.find('(')));
    return names;
  }

  bool open = false;
};
