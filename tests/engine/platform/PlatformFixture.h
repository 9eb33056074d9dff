// A platform object and engine over the null window backend, joined to a
// display object as EngineMain joins them, with an 800 x 600 window display.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/host/HostChannel.h"
#include "engine/platform/TPlatform.h"
#include "engine/services/EngineLinks.h"
#include "engine/services/Settings.h"
#include "engine/services/TEngine.h"
#include "platform/window/TestHooks.h"

constexpr win::HWND kHost = 0x1a2b;

class PlatformFixture : public ::testing::Test {
 protected:
  // `line` is the command line; `embedded` puts the program in the host window kHost.
  void Start(const char* line, bool embedded) {
    setenv("XDG_DATA_HOME", (std::filesystem::temp_directory_path() / "vantorel-pump-test").c_str(), 1);
    win::Init(win::Backend::kNull);
    HostReset();
    win::TestSetClockOffset(0);
    mHostAnswers = 0;
    win::TestAddForeignWindow(kHost, 960, 720,
                              [this](uint32_t, win::WPARAM, win::LPARAM) { return ++mHostAnswers; });
    mPlatform = TPlatform::Create(line, true);
    if (!mDataFolder.empty()) mPlatform->userFolder = mPlatform->commonFolder = mDataFolder.c_str();
    if (embedded) {
      mPlatform->parentWindow = kHost;
      mPlatform->embedded = true;
    }
    mEngine = new TEngine(mPlatform);
    mEngine->CreateAppWindow();
    JoinDisplayHost(mEngine);
    mPlatform->AttachDisplay(RendererCreate());
    mEngine->SetDisplayMode(800, 600, 0);
    mWindow = mPlatform->window;
    win::KillTimer(mWindow, 1);  // its wake-ups would interleave with the events under test
    Drain();
  }
  void TearDown() override {
    delete mEngine;
    win::Shutdown();
    win::TestClearForeignWindows();
    win::TestSetClockOffset(0);
    ClearSettings();
    HostReset();
  }
  // Every event up to the next idle one.
  std::vector<TEvent> Drain() {
    std::vector<TEvent> events;
    TEvent e;
    for (int i = 0; i < 100 && mEngine->GetEvent(&e) != TEvent::kIdle; ++i) events.push_back(e);
    return events;
  }
  std::vector<int> Types() {
    std::vector<int> types;
    for (const TEvent& e : Drain()) types.push_back(e.type);
    return types;
  }

  std::string mDataFolder;  // the per-user and all-users folder when set
  TPlatform* mPlatform = nullptr;
  TEngine* mEngine = nullptr;
  win::HWND mWindow = 0;
  int mHostAnswers = 0;
};
