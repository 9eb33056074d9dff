/*
 * Checks how a logical name turns into a file on disk or an entry in a package, using real files
 * in a scratch folder. Tests that rely on the scan write their files first and then call
 * BuildNameMap, since the map is filled from what is there at that moment. Names with a folder
 * prefix or "::" also resolve without that scan. Results are read back through Contents, which
 * shows which of several candidates won, or through ResolvePath, which shows the path chosen.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/files/FileFixture.h"
#include "engine/files/TFile.h"

namespace {

std::string Contents(const char* name) {
  std::string text;
  return FileReadAll(name, kFileReadBinary, &text, 1 << 20) ? text : "<none>";
}

TEST_F(FileFixture, NamesIgnoreCaseButPathsKeepTheFilesSpelling) {
  WriteFile("assets/Levels/003.AML", "level");
  BuildNameMap();
  EXPECT_EQ(Contents("levels/003.aml"), "level");
  EXPECT_EQ(Contents("LEVELS/003.aml"), "level");
  EXPECT_EQ(Contents("assets/Levels/003.aml"), "level");
  EXPECT_EQ(Contents("assets\\levels/003.aml"), "level");
  EXPECT_EQ(ResolvePath("levels/003.aml", true), TString("assets/Levels/003.AML"));
}

TEST_F(FileFixture, LooseFilesBeatPackagesAndLaterPackagesBeatEarlier) {
  WritePackage("assets/a.znp", {{"levels/000.aml", "from a"}, {"only-a.txt", "a"}, {"both.txt", "a"}});
  WritePackage("assets/b.znp", {{"both.txt", "b"}, {"Fonts/A.MVEC", "font"}});
  WriteFile("assets/levels/000.aml", "loose");
  BuildNameMap();
  EXPECT_EQ(Contents("levels/000.aml"), "loose");
  EXPECT_EQ(Contents("only-a.txt"), "a");
  EXPECT_EQ(Contents("both.txt"), "b");
  EXPECT_EQ(Contents("fonts/a.mvec"), "font");
  EXPECT_EQ(GetPackageCount(), 2);
  // A leading '@' marks a path that points into a package instead of a loose file.
  EXPECT_EQ(ResolvePath("both.txt", true).CStr()[0], '@');

  // Opening a package again reuses its number.
  EXPECT_TRUE(OpenPackage("::assets/a.znp"));
  // The count stays at 2, yet the names of a.znp are entered again on top of those of b.znp, so
  // both.txt changes from "b" to "a".
  EXPECT_EQ(GetPackageCount(), 2);
  EXPECT_EQ(Contents("both.txt"), "a");
}

TEST_F(FileFixture, ExclusionFileHidesLooseFilesOnly) {
  // Names before "-*" end up allowed and those after it hidden, whatever the whitespace between
  // them. D.PNG also hides d.png, so case does not matter.
  WriteFile("final.txt", "a.png b.png\r\n-*\tc.png D.PNG");
  WriteFile("firstpeek.txt", "a.png");
  for (const char* name : {"a.png", "b.png", "c.png", "d.png"})
    WriteFile(std::string("assets/") + name, name);
  WritePackage("assets/p.znp", {{"d.png", "packed"}});
  BuildNameMap();
  EXPECT_EQ(Contents("a.png"), "a.png");
  EXPECT_EQ(Contents("b.png"), "b.png");
  EXPECT_EQ(Contents("c.png"), "<none>");
  EXPECT_EQ(Contents("d.png"), "packed");
  EXPECT_FALSE(IsAllowed("C.png"));

  // With first peek on, firstpeek.txt decides instead of final.txt: a.png is now hidden and c.png
  // is back. The map is built again because the exclusions apply while it is filled.
  ClearNameMap();
  SetFirstPeek(true);
  BuildNameMap();
  EXPECT_EQ(Contents("a.png"), "<none>");
  EXPECT_EQ(Contents("c.png"), "c.png");

  EXPECT_TRUE(ParseExclusions("x -* y", true));
  EXPECT_FALSE(ParseExclusions("y", false));
  EXPECT_TRUE(IsAllowed("x"));
  EXPECT_TRUE(IsAllowed("y"));
}

TEST_F(FileFixture, FolderNamesResolveForWritingAndExistingFilesForReading) {
  // For writing, the file need not exist yet; the same kind of name asked for reading gives an
  // empty string.
  EXPECT_EQ(ResolvePath("user:New.dat", false), TString(Path("user/New.dat").c_str()));
  EXPECT_EQ(ResolvePath("user:other.dat", true), TString());
  WriteFile("common/shared.xml", "c");
  WriteFile("desktop/link.txt", "d");
  EXPECT_EQ(Contents("common:shared.xml"), "c");
  EXPECT_EQ(Contents("desktop:link.txt"), "d");
  EXPECT_EQ(ResolvePath(("::" + Path("common/shared.xml")).c_str(), true),
            TString(Path("common/shared.xml").c_str()));
  EXPECT_EQ(ResolvePath("::missing.txt", true), TString());
}

TEST_F(FileFixture, FolderNamesCannotLeaveTheirFolder) {
  // The file really exists one level above user, so a refusal of "user:../secret.txt" cannot come
  // from a missing file.
  WriteFile("secret.txt", "s");
  WriteFile("user/ok/inner.txt", "ok");
  for (const char* name :
       {"user:../secret.txt", "user:ok/../../secret.txt", "common:..", "desktop:../secret.txt",
        "user:/etc/passwd", "common:/tmp/x", "user:", "assets/user:../secret.txt"}) {
    for (bool reading : {true, false}) {
      EXPECT_FALSE(ResolveName(name, reading).IsValid()) << name << " reading=" << reading;
    }
  }
  // Dots inside a component are ordinary names.
  EXPECT_TRUE(ResolveName("user:ok/..hidden", false).IsValid());
  EXPECT_EQ(Contents("user:ok/./inner.txt"), "ok");
}

TEST_F(FileFixture, ScanMapsUserFilesAndEnumerationSkipsSubfolders) {
  for (const char* f : {"user/a.xml", "user/B.xml", "user/sub/c.xml", "common/strings_de.xml"})
    WriteFile(f, f);
  BuildNameMap();
  std::vector<std::string> names;
  TString cursor;
  while (EnumerateNames("USER:", &cursor, false)) names.push_back(cursor.CStr());
  EXPECT_EQ(names, (std::vector<std::string>{"user:a.xml", "user:b.xml"}));

  names.clear();
  // The cursor carries the position from call to call, so it must be emptied before a second
  // enumeration.
  cursor = TString();
  while (EnumerateNames("user:", &cursor, true)) names.push_back(cursor.CStr());
  EXPECT_EQ(names, (std::vector<std::string>{"user:a.xml", "user:b.xml", "user:sub/c.xml"}));

  EXPECT_EQ(Contents("user:b.xml"), "user/B.xml");
  EXPECT_EQ(Contents("common:strings_de.xml"), "common/strings_de.xml");
}

}  // namespace
