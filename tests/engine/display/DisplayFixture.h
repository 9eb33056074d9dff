// A display object on the simulated adapter, with the engine around it
// replaced by recorders: process exits, sleeps, redraw requests, the engine
// task list and the message boxes are all noted in `events`, and the log and
// the user folders live in a scratch folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/asset/TAssetManager.h"
#include "engine/core/Log.h"
#include "engine/core/TTask.h"
#include "engine/display/DisplayMessages.h"
#include "engine/display/TDXContext.h"
#include "engine/display/TDisplayHost.h"
#include "engine/display/TPlatformData.h"
#include "engine/files/LogicalNames.h"
#include "platform/gfx/Gfx.h"
#include "platform/window/Window.h"
#include "support/ScratchLog.h"

// An asset that notes its release and restore passes.
class RecordingAsset : public TAsset {
 public:
  explicit RecordingAsset(std::vector<std::string>* events) : mEvents(events) {}
  void Release() override { mEvents->push_back("release"); }
  void Restore() override { mEvents->push_back("restore"); }

 private:
  std::vector<std::string>* mEvents;
};

// Notes each run in the borrowed vector, which must outlive the task.
class RecordingTask : public TTask {
 public:
  explicit RecordingTask(std::vector<std::string>* events) : mEvents(events) {}
  bool Run() override {
    mEvents->push_back("task");
    return true;
  }

 private:
  std::vector<std::string>* mEvents;
};

// SetUp prepares the surroundings but makes no display object: a test first sets the adapter
// profile, settings file or host answers it needs, then calls MakeDisplayObject.
class DisplayFixture : public ::testing::Test {
 public:
  void SetUp() override {
    gfx::GfxMachine::Get().Reset();
    folder = OpenScratchLog("vantorel-display");
    std::filesystem::create_directories(folder / "common");
    ClearNameMap();
    SetFileFolders(folder.c_str(), (folder / "common").c_str(), folder.c_str());
    ResetDisplayHost();
    // Drops boxes recorded by an earlier test, so MessageRows returns only this test's.
    TakeDisplayMessages();
    TDisplayHost& h = DisplayHost();
    // The hooks read the fixture's fields when they are called, not now, so a test can change
    // `active` or `foreground` between two requests.
    h.isActive = [this] { return active; };
    h.isForeground = [this] { return foreground; };
    h.hasArg = [this](const char* flag) { return std::string(flag) == "-xk=" && hostSetsMode; };
    // Only notes the code: SetDisplay runs on after it and returns, which a real exit would not
    // allow.
    h.exitProcess = [this](int code) { exitCode = code; };
    h.sleep = [this](uint32_t ms) { events.push_back("sleep " + std::to_string(ms)); };
    h.requestRedraw = [this] { events.push_back("redraw"); };
    h.cursorPos = [this](int* x, int* y) {
      *x = cursorX;
      *y = cursorY;
    };
    assets = std::make_unique<TAssetManager>();
    TAssetManager::SetCurrent(assets.get());
    win::RegisterClass("DisplayTest", &win::DefWindowProc);
    window = win::CreateWindow("DisplayTest", "display", 0, 0, 0, 800, 600, 0);
  }

  void TearDown() override {
    // The display object goes first, while its window, the asset manager and the host hooks still
    // exist. The hooks capture this fixture, so they are reset before it is destroyed.
    pd.reset();
    win::DestroyWindow(window);
    TAssetManager::SetCurrent(nullptr);
    assets.reset();
    ResetDisplayHost();
    gfx::GfxMachine::Get().Reset();
    RemoveScratchFolder(folder);
  }

  void MakeDisplayObject() {
    // Destroys the old object before the new one is built; assigning alone would build the new one
    // while the old still lives.
    pd.reset();
    pd = std::make_unique<TPlatformData>();
    pd->SetWindow(window);
  }

  std::string Log() const { return ReadScratchLog(folder); }

  // Taking the records empties them: a second call returns only boxes shown since the first.
  std::vector<int> MessageRows() {
    std::vector<int> rows;
    for (const TDisplayMessageRecord& r : TakeDisplayMessages()) rows.push_back(r.row);
    return rows;
  }

  std::filesystem::path folder;
  std::unique_ptr<TAssetManager> assets;
  std::unique_ptr<TPlatformData> pd;
  win::HWND window = 0;
  std::vector<std::string> events;
  bool active = true, foreground = true, hostSetsMode = false;
  int exitCode = 0;
  int cursorX = 0, cursorY = 0;
};
