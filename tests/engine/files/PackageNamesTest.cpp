// Entry names of asset packages: only plain relative paths enter the name map.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/files/FileFixture.h"
#include "engine/files/TFile.h"

namespace {

// A package written byte by byte, so that the writer's own checks do not stand
// between the test and the reader.
std::string HandMadePackage(const std::vector<std::pair<std::string, std::string>>& files) {
  // Lowest byte first: 258 becomes 02 01 00 00.
  const auto u32 = [](size_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
  };
  // Data starts after the 8-byte header and the directory, where an entry takes a length byte, its
  // name and two 4-byte numbers. One entry named "a" puts it at 8 + 1 + 1 + 8 = 18.
  size_t offset = 8;
  for (const auto& f : files) offset += 1 + f.first.size() + 8;
  std::string directory = "ZNPK" + u32(files.size()), data;
  for (const auto& [name, bytes] : files) {
    // Offsets count from the start of the file. The entry must be written before its bytes join
    // data, because data.size() is still the place where they will begin.
    directory += static_cast<char>(name.size()) + name + u32(offset + data.size()) + u32(bytes.size());
    data += bytes;
  }
  return directory + data;
}

// The offset and size of the single entry are correct, so a refusal can only be due to its name.
bool ReaderAccepts(const std::string& name, std::string* error) {
  const std::string bytes = HandMadePackage({{name, "xy"}});
  std::vector<TPackageEntry> entries;
  return ParsePackageDirectory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &entries, error);
}

TEST(PackageNames, OnlyPlainRelativePathsAreAcceptedByReaderAndWriter) {
  const struct {
    std::string name;
    bool plain;
    const char* escaped;  // as the refusal names it
  } cases[] = {
      {"a/b.png", true, ""},
      {"Fonts/A.MVEC", true, ""},
      {"x..y/..z/a..", true, ""},
      {"with space.txt", true, ""},
      {"caf\xc3\xa9.png", true, ""},
      {"", false, ""},
      {"user:hiscore.dat", false, "user:hiscore.dat"},
      {"COMMON:display.xml", false, "COMMON:display.xml"},
      {"::etc/passwd", false, "::etc/passwd"},
      {"/etc/passwd", false, "/etc/passwd"},
      {"..", false, ".."},
      {"a/../../b", false, "a/../../b"},
      {"a/..", false, "a/.."},
      {"..\\up", false, "..\\x5cup"},
      {std::string("a\0b", 3), false, "a\\x00b"},
      {"line\nbreak", false, "line\\x0abreak"},
      {"esc\x1b[2J", false, "esc\\x1b[2J"},
      {"del\x7f", false, "del\\x7f"},
  };
  for (const auto& c : cases) {
    // Names are escaped before they are printed, so a zero byte or an escape sequence cannot
    // garble the failure text.
    const std::string shown = EscapeEntryName(c.name);
    EXPECT_EQ(IsPlainEntryName(c.name), c.plain) << shown;
    std::string error;
    EXPECT_EQ(ReaderAccepts(c.name, &error), c.plain) << shown;
    // The empty name has no text to look for, so only its refusal is checked. The reader must put
    // the escaped name in quotes; for the writer it is enough that the text appears.
    if (!c.plain && *c.escaped) {
      EXPECT_NE(error.find(std::string("\"") + c.escaped + "\""), std::string::npos) << error;
    }
    std::string bytes;
    error.clear();
    EXPECT_EQ(BuildPackage({{c.name, "xy"}}, &bytes, &error), c.plain) << shown;
    if (!c.plain && *c.escaped) {
      EXPECT_NE(error.find(c.escaped), std::string::npos) << error;
    }
  }
  // Bytes above ASCII are escaped for display even though a name holding them is accepted.
  EXPECT_EQ(EscapeEntryName("caf\xc3\xa9"), "caf\\xc3\\xa9");
}

TEST_F(FileFixture, PackageWithAPrefixedNameIsRefusedAndShadowsNothing) {
  WriteFile("user/hiscore.dat", "the player's scores");
  // Both entries lie inside the file; the second poses as the player's score file.
  WriteFile("assets/a.znp", HandMadePackage({{"levels/000.aml", "level"}, {"user:hiscore.dat", "forged"}}));
  BuildNameMap();
  // One bad name refuses the whole package, so the harmless levels/000.aml is missing too.
  EXPECT_EQ(GetPackageCount(), 0);
  EXPECT_FALSE(FileExists("levels/000.aml"));

  std::string read;
  ASSERT_TRUE(FileReadAll("user:hiscore.dat", kFileReadBinary, &read, 1 << 10));
  EXPECT_EQ(read, "the player's scores");
  // Opening for writing must also reach the file in the user folder, not a package entry.
  TFile out;
  ASSERT_TRUE(out.Open("user:hiscore.dat", kFileWriteBinary));
  EXPECT_EQ(out.Write("new", 3), 3);
}

}  // namespace
