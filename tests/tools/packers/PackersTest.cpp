// The znpack, zxml and strsheet command-line tools, run as the build runs them.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "engine/files/FileFixture.h"
#include "engine/files/TFile.h"
#include "engine/text/TStringTable.h"
#include "engine/xml/Zxml.h"

namespace {

// The exit code and the merged output of one tool run. A status of -1 means that the command could
// not be started or did not exit normally, for example because a signal ended it, so it can never
// match an expected exit code.
struct ToolRun {
  int status;
  std::string output;
};

// Runs a tool of the build's bin folder with quoted arguments.
ToolRun RunTool(const std::string& arguments) {
  // The line goes through the shell, so callers put paths in single quotes. popen reads standard
  // output only; the redirection brings error messages into the same text.
  const std::string command = std::string(VANTOREL_BINARY_DIR) + "/bin/" + arguments + " 2>&1";
  ToolRun run{-1, ""};
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[512];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
  // The pipe is read to its end before it is closed, so a tool with much to say is not cut off
  // while writing. pclose waits for the tool and returns a wait status, from which the exit code
  // still has to be taken.
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Reads by logical name through the engine's file layer, where ReadDisk looks at the plain file.
// The marker keeps a failed read apart from a file that is empty.
std::string Contents(const char* name) {
  std::string text;
  return FileReadAll(name, kFileReadBinary, &text, 1 << 20) ? text : "<none>";
}

TEST_F(FileFixture, ZnpackPacksAFolderThatTheEngineReads) {
  WriteFile("src/settings.xml", "<settings/>");
  WriteFile("src/Levels/000.aml", "level zero");
  // The explicit length of 3 is needed because the first byte is zero; built from the literal
  // alone, the string would be empty.
  WriteFile("src/fonts/a.mvec", std::string("\0\1\2", 3));
  const ToolRun pack = RunTool("znpack '" + Path("assets/game.znp") + "' '" + Path("src") + "'");
  ASSERT_EQ(pack.status, 0) << pack.output;

  // The map is built once the package exists, so that the lookups below can find the names in it.
  BuildNameMap();
  // The folder was packed as "Levels" and is asked for as "levels": lookup must not depend on
  // case, while the listing below still shows the name as it was packed.
  EXPECT_EQ(Contents("levels/000.aml"), "level zero");
  EXPECT_EQ(Contents("settings.xml"), "<settings/>");
  EXPECT_EQ(Contents("fonts/a.mvec"), std::string("\0\1\2", 3));
  EXPECT_EQ(ResolvePath("levels/000.aml", true).CStr()[0], '@');

  const ToolRun list = RunTool("znpack --list '" + Path("assets/game.znp") + "'");
  ASSERT_EQ(list.status, 0) << list.output;
  EXPECT_NE(list.output.find("3 entries"), std::string::npos) << list.output;
  EXPECT_NE(list.output.find("Levels/000.aml"), std::string::npos) << list.output;

  // The same folder always gives the same bytes.
  ASSERT_EQ(RunTool("znpack '" + Path("again.znp") + "' '" + Path("src") + "'").status, 0);
  EXPECT_EQ(ReadDisk("again.znp"), ReadDisk("assets/game.znp"));
}

TEST_F(FileFixture, ToolsRefuseBadArgumentsAndDamagedInput) {
  // Both headers contain zero bytes, so their lengths, 8 and 12, are given explicitly.
  WriteFile("broken.znp", std::string("ZNPK\x05\0\0\0", 8));
  WriteFile("broken.zxml", std::string("ZXML\xff\xff\0\0\x10\0\0\0", 12));
  // The tools answer a wrong command line with 2 and input they cannot use with 1.
  EXPECT_EQ(RunTool("znpack").status, 2);
  EXPECT_EQ(RunTool("znpack --list '" + Path("broken.znp") + "'").status, 1);
  EXPECT_EQ(RunTool("znpack '" + Path("out.znp") + "' '" + Path("no-such-folder") + "'").status, 1);
  EXPECT_EQ(RunTool("zxml squash a b").status, 2);
  EXPECT_EQ(RunTool("zxml unpack '" + Path("broken.zxml") + "' '" + Path("out.xml") + "'").status, 1);
}

// Names a package may not carry stop the packing (nothing is written); names
// are listed with unprintable bytes escaped.
TEST_F(FileFixture, ZnpackRefusesAndEscapesNames) {
  // Each case pairs the name on disk with the form in which the tool must print it. Only the
  // second differs, as its line break has to appear as an escape.
  const struct {
    const char* file;
    const char* shown;
  } refused[] = {{"user:hiscore.dat", "user:hiscore.dat"}, {"line\nbreak", "line\\x0abreak"}};
  for (const auto& c : refused) {
    // c refers into the array, so the pointer difference is the case's index: the folders are
    // src-0 and src-1 and the cases do not see each other's files.
    const std::string folder = std::string("src-") + std::to_string(&c - refused);
    // A good file lies beside the refused one, so a tool that merely skipped the bad name would
    // still write a package and fail the check at the end of the loop.
    WriteFile(folder + "/ok.txt", "ok");
    WriteFile(folder + "/" + c.file, "x");
    const ToolRun pack = RunTool("znpack '" + Path("out.znp") + "' '" + Path(folder) + "'");
    EXPECT_EQ(pack.status, 1) << pack.output;
    EXPECT_NE(pack.output.find(c.shown), std::string::npos) << pack.output;
    // Where the two forms differ, the raw name must not turn up in the output as well.
    if (std::string(c.file) != c.shown) {
      EXPECT_EQ(pack.output.find(c.file), std::string::npos) << pack.output;
    }
    EXPECT_EQ(ReadDisk("out.znp"), "");
  }
  WriteFile("utf8/caf\xc3\xa9.png", "x");
  ASSERT_EQ(RunTool("znpack '" + Path("utf8.znp") + "' '" + Path("utf8") + "'").status, 0);
  const ToolRun list = RunTool("znpack --list '" + Path("utf8.znp") + "'");
  // Names outside ASCII may be packed; only the listing escapes them, byte by byte, so the two
  // UTF-8 bytes of the accented letter become two escapes.
  EXPECT_NE(list.output.find("caf\\xc3\\xa9.png"), std::string::npos) << list.output;
}

TEST_F(FileFixture, ZxmlPacksAndUnpacks) {
  const std::string text =
      "<?xml version=\"1.0\"?>\n<root><settings><game>vantorel</game></settings></root>\n";
  WriteFile("settings.xml", text);
  ASSERT_EQ(RunTool("zxml pack '" + Path("settings.xml") + "' '" + Path("packed.xml") + "'").status, 0);
  const std::string packed = ReadDisk("packed.xml");
  // The packed file keeps an .xml name, so it is its content that has to identify it as packed.
  EXPECT_TRUE(IsZxml(packed.data(), packed.size()));
  ASSERT_EQ(RunTool("zxml unpack '" + Path("packed.xml") + "' '" + Path("plain.xml") + "'").status, 0);
  EXPECT_EQ(ReadDisk("plain.xml"), text);
}

// A table line cannot hold a line break, so a numeric character reference
// passes through to the cell; every other markup character is escaped, and
// the string table reads the texts back as written.
TEST_F(FileFixture, StrsheetWritesCellsTheStringTableReadsBack) {
  WriteFile("t.tsv",
            "# a comment\n"
            "\n"
            "two lines\tFirst&#10;Second\n"
            "markup\tA <u>b</u> & \"c\" > d\n"
            "not a reference\t&#; &#x; &#12345678; &amp\n"
            "blank at end\tScore: \r\n");
  const ToolRun run = RunTool("strsheet '" + Path("t.tsv") + "' '" + Path("assets/strings.xml") + "'");
  ASSERT_EQ(run.status, 0) << run.output;
  const std::string xml = ReadDisk("assets/strings.xml");
  EXPECT_NE(xml.find(">First&#10;Second</Data>"), std::string::npos) << xml;
  EXPECT_NE(xml.find(">A &lt;u&gt;b&lt;/u&gt; &amp; &quot;c&quot; &gt; d</Data>"), std::string::npos) << xml;
  // None of these is a complete reference, so each ampersand is escaped: the first two have no
  // digits, 12345678 lies above the highest Unicode code point, 1114111, and the last lacks its
  // semicolon.
  EXPECT_NE(xml.find(">&amp;#; &amp;#x; &amp;#12345678; &amp;amp</Data>"), std::string::npos) << xml;

  BuildNameMap();
  TStringTable table;
  ASSERT_TRUE(table.Load("strings.xml"));
  // Of the six lines in the sheet, the comment and the empty line give no entry.
  EXPECT_EQ(table.GetCount(), 4u);
  EXPECT_STREQ(table.GetString("two lines").CStr(), "First\nSecond");
  EXPECT_STREQ(table.GetString("markup").CStr(), "A <u>b</u> & \"c\" > d");
  EXPECT_STREQ(table.GetString("not a reference").CStr(), "&#; &#x; &#12345678; &amp");
  // The carriage return belongs to the line ending and goes, but the space before it is part of
  // the text and stays.
  EXPECT_STREQ(table.GetString("blank at end").CStr(), "Score: ");
}

}  // namespace
