// A private world for the store tests: temporary user folders, a current folder
// of its own (for "hiscore.xml" and "hiscoreserver.txt"), the settings the
// stores read and a secret-box key of its own.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <algorithm>

#include "engine/files/LogicalNames.h"
#include "engine/services/Settings.h"
#include "platform/sys/SecretBox.h"

// While it lives, no file of the process may grow past `bytes`: a write beyond
// fails as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldSignal_);
  }

 private:
  rlimit old_{};
  void (*oldSignal_)(int) = nullptr;
};

class ScoresFixture : public ::testing::Test {
 protected:
  static constexpr const char* kKey = "Qm9yZWFsaXM=";

  void SetUp() override {
    namespace fs = std::filesystem;
    oldCwd_ = fs::current_path();
    dir_ = fs::temp_directory_path() /
           ("scores-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "user");
    fs::create_directories(dir_ / "common");
    fs::create_directories(dir_ / "cwd");
    fs::current_path(dir_ / "cwd");
    ClearNameMap();
    SetFileFolders((dir_ / "user").c_str(), (dir_ / "common").c_str(), (dir_ / "cwd").c_str());
    sys::SetSecretKeyFolder((dir_ / "secret").string());
    SetConfig("encryptionkey", kKey);
    SetConfig("installkey", "/opt/Game/");
    SetConfig("gamename", "vantorel");
    SetConfig("version", "1.2");
  }

  void TearDown() override {
    std::filesystem::current_path(oldCwd_);
    std::filesystem::remove_all(dir_);
  }

  std::string UserFile(const char* name) const { return (dir_ / "user" / name).string(); }

  static std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Names in the per-user folder.
  std::vector<std::string> UserFolderNames() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_ / "user")) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  static void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  std::filesystem::path dir_;
  std::filesystem::path oldCwd_;
};
