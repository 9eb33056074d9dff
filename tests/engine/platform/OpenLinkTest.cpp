#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "PlatformFixture.h"
#include "engine/core/Log.h"

namespace {

namespace fs = std::filesystem;

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class OpenLink : public PlatformFixture {
 protected:
  // Two clicks on a link with the platform started on `line`, where no
  // program `opener` can be run: no opener lies on PATH.
  void ClickTwice(const char* line, bool embedded, const std::string& opener, bool namesPackage) {
    const fs::path scratch = fs::temp_directory_path() / ("vantorel-open-link-" + std::to_string(getpid()));
    fs::create_directories(scratch / "empty-path");
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    Start(line, embedded);
    SetLogFolder((scratch / "log").c_str());
    setenv("PATH", (scratch / "empty-path").c_str(), 1);
    testing::internal::CaptureStderr();
    mPlatform->OpenUrl("https://example.invalid/get");
    mPlatform->OpenUrl("https://example.invalid/get");
    const std::string err = testing::internal::GetCapturedStderr();
    setenv("PATH", path.c_str(), 1);
    std::ifstream in(GetLogPath().CStr());
    const std::string log{std::istreambuf_iterator<char>(in), {}};
    SetLogFolder(nullptr);
    fs::remove_all(scratch);

    EXPECT_EQ(Occurrences(err, "\n"), 1u) << err;
    EXPECT_EQ(err.rfind("vantorel: No program to open links with: " + opener + " cannot be run", 0), 0u) << err;
    EXPECT_EQ(err.find("xdg-utils") != std::string::npos, namesPackage) << err;
    EXPECT_EQ(Occurrences(log, "No program to open links with: " + opener), 1u) << log;
    EXPECT_EQ(Occurrences(log, "Cannot open link https://example.invalid/get"), 2u) << log;
  }
};

// With no program to open links, the first click says why, on standard error
// and in the log, and names the package that has the system's opener; every
// click still logs the link it could not open.
TEST_F(OpenLink, AMissingOpenerIsToldOnceOnStandardErrorAndInTheLog) {
  ClickTwice("", false, "xdg-open", true);
}

// Inside a host window the opener is the one -host= names.
TEST_F(OpenLink, AMissingHostOpenerIsToldOnceByItsName) {
  ClickTwice("-wnd=1a2b -host=/no/such/opener", true, "/no/such/opener", false);
}

}  // namespace
