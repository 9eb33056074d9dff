// A scratch folder for file tests: the current folder moves into it (the asset
// folder and the exclusion files are found relative to it) and it holds the
// per-user, all-users and desktop roots. Everything global is reset around each test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/files/LogicalNames.h"
#include "engine/files/Package.h"
#include "engine/files/PackageWriter.h"

class FileFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    mOldFolder = std::filesystem::current_path();
    std::string templ = (std::filesystem::temp_directory_path() / "vantorel-files-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    mRoot = templ;
    std::filesystem::current_path(mRoot);
    for (const char* d : {"assets", "user", "common", "desktop"})
      std::filesystem::create_directories(mRoot / d);
    ResetGlobals();
    SetFileFolders(Path("user").c_str(), Path("common").c_str(), Path("desktop").c_str());
  }

  void TearDown() override {
    ResetGlobals();
    std::filesystem::current_path(mOldFolder);
    std::filesystem::remove_all(mRoot);
  }

  static void ResetGlobals() {
    ClearNameMap();
    ClosePackages();
    SetFirstPeek(false);
    SetFileFolders("", "", "");
  }

  std::string Path(const std::string& relative) const { return (mRoot / relative).string(); }

  void WriteFile(const std::string& relative, const std::string& bytes) const {
    const auto path = mRoot / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }

  std::string ReadDisk(const std::string& relative) const {
    std::ifstream in(mRoot / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  void WritePackage(const std::string& relative, const std::vector<TPackageSource>& files) const {
    std::string bytes, error;
    ASSERT_TRUE(BuildPackage(files, &bytes, &error)) << error;
    WriteFile(relative, bytes);
  }

  std::filesystem::path mRoot;
  std::filesystem::path mOldFolder;
};
