// A scratch asset folder, a log file and a manual engine clock for the
// script host tests. Script files written with WriteScript are reachable by
// their logical names once Rescan has run.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/asset/TAssetManager.h"
#include "engine/core/EngineTime.h"
#include "engine/core/Log.h"
#include "engine/files/LogicalNames.h"

// Much of what SetUp changes belongs to the whole process: the current folder, log folder, clock,
// asset manager and name map. TearDown has to undo each of them.
class ScriptFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    mOldFolder = std::filesystem::current_path();
    std::string templ = (std::filesystem::temp_directory_path() / "vantorel-uiscript-XXXXXX").string();
    // mkdtemp replaces the X's in place, so templ holds the real folder name only after this call.
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    mRoot = templ;
    std::filesystem::current_path(mRoot);
    std::filesystem::create_directories(mRoot / "assets");
    SetLogFolder((mRoot / "log").c_str());
    // The clock captures this fixture, so it must be uninstalled before the fixture is destroyed.
    SetEngineTimeSource([this] { return mNow; });
    TAssetManager::SetCurrent(&mAssets);
    Rescan();
  }

  void TearDown() override {
    TAssetManager::SetCurrent(nullptr);
    SetEngineTimeSource(nullptr);
    SetLogFolder(nullptr);
    ClearNameMap();
    // The process leaves the scratch folder before it is deleted.
    std::filesystem::current_path(mOldFolder);
    std::filesystem::remove_all(mRoot);
  }

  void WriteScript(const std::string& name, const std::string& text) {
    const auto path = mRoot / "assets" / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }

  static void Rescan() {
    ClearNameMap();
    BuildNameMap();
  }

  // A log that was never written reads as an empty string, which tests use to check for silence.
  std::string Log() const {
    std::ifstream in(mRoot / "log" / "logfile.txt");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  void Advance(uint32_t ms) { mNow += ms; }

  std::filesystem::path mRoot;
  std::filesystem::path mOldFolder;
  TAssetManager mAssets;
  uint32_t mNow = 1000;
};
