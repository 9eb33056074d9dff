// A scratch folder for one test, named after it, holding the engine's log.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/Log.h"

// Makes PREFIX-PID-TEST in the temporary folder (emptied first) and sends the
// log there. A parameterised test's name holds a '/', which would make a folder
// inside a folder that nobody removes; it becomes a '-'.
inline std::filesystem::path OpenScratchLog(const char* prefix) {
  std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  for (char& c : test)
    if (c == '/') c = '-';
  const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                       (std::string(prefix) + "-" + std::to_string(::getpid()) + "-" + test);
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  std::filesystem::create_directories(folder);
  SetLogFolder(folder.c_str());
  return folder;
}

// What the log in `folder` holds so far.
inline std::string ReadScratchLog(const std::filesystem::path& folder) {
  std::ifstream in(folder / "logfile.txt");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void RemoveScratchFolder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}
