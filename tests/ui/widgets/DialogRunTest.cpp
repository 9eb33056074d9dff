// The settings dialog of every standard window, run by uirun on a fixed
// clock: clicks on a radio button, a toggle and a link, a name typed into
// the field. The messages the script receives and the last frame are
// compared with the expected ones.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "DialogArt.h"
#include "tests/platform/gfx/GoldenImage.h"

namespace {

namespace fs = std::filesystem;

const fs::path kData = VANTOREL_SOURCE_DIR "/tests/ui/widgets/dialog";
const std::string kGolden = VANTOREL_SOURCE_DIR "/tests/ui/widgets/golden";

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(DialogRunTest, SettingsDialogPlaysItsEventsAndDrawsTheGoldenFrame) {
  std::string folder = (fs::temp_directory_path() / "vantorel-dialog-XXXXXX").string();
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  const fs::path dir = folder;
  fs::copy_file(kData / "dialog.lua", dir / "dialog.lua");
  fs::copy_file(kData / "uirun.lua", dir / "uirun.lua");
  ASSERT_TRUE(dialogart::WriteDialogArt(dir));
  const fs::path png = dir / "frame.png";
  const std::string command = std::string(VANTOREL_BINARY_DIR "/bin/uirun --fixed-clock --events '") +
                              (kData / "uirun.events").string() + "' --out '" + png.string() + "' '" +
                              (dir / "uirun.lua").string() + "' 2>'" + (dir / "stderr.txt").string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[512];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  const int status = pclose(pipe);
  const std::string log = ReadAll(dir / "stderr.txt");
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out << log;
  EXPECT_EQ(out, ReadAll(kData / "uirun.expected")) << log;
  gfx::ArgbImage frame;
  ASSERT_TRUE(gfx::ReadPng(png.string(), frame));
  EXPECT_EQ(gfxtest::CompareWithGolden(frame, kGolden, "settings_dialog", 0), "");
  fs::remove_all(dir);
}

}  // namespace
