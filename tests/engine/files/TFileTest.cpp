/*
 * Runs one handle class over three kinds of storage and expects the same answers from each.
 * KindFixture puts the same six bytes in a disk file, a package entry and a memory block, and the
 * parameterized tests then read, seek and step back through each by name. The remaining tests
 * cover fixed-length blocks, closed handles, folder creation, existence checks and whole-file
 * replacement. Content has to be written before the name map is built, because tests open it by
 * bare name.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "engine/files/FileFixture.h"
#include "engine/files/TFile.h"

namespace {

// A text read drops both carriage returns, so these six stored bytes arrive as four.
const std::string kLines = "A\r\nB\r\n";

// The same six bytes reachable as a disk file, a memory block and a package entry.
class KindFixture : public FileFixture {
 protected:
  // The tests ask for disk.txt and not assets/disk.txt, so the map is built only after both the
  // file and the package are in place.
  void SetUp() override {
    FileFixture::SetUp();
    WriteFile("assets/disk.txt", kLines);
    WritePackage("assets/data.znp", {{"packed.txt", kLines}, {"hundred.bin", std::string(100, 'x')}});
    BuildNameMap();
    RegisterMemoryFile("memory.txt", kLines.data(), kLines.size());
    RegisterMemoryFile("hundred.mem", mHundred, sizeof mHundred);
  }
  // Same length as hundred.bin, so one set of position checks fits both. As a member it stays
  // alive for the whole test.
  char mHundred[100] = {};
};

class FileKindTest : public KindFixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(FileKindTest, BinaryAndTextReads) {
  const TString name = GetParam();
  TFile file;
  ASSERT_TRUE(file.Open(name, kFileReadBinary));
  char buffer[16] = {};
  // Asking for ten bytes when six remain gives a short count, not a failure; the next read gives
  // 0.
  EXPECT_EQ(file.Read(buffer, 10), 6);
  EXPECT_EQ(std::string(buffer, 6), kLines);
  EXPECT_EQ(file.Read(buffer, 10), 0);
  EXPECT_TRUE(file.IsEof());

  // The handle is opened again without a close in between.
  ASSERT_TRUE(file.Open(name, kFileReadText));
  // The size counts stored bytes, so it stays 6 although the text read below delivers only 4.
  EXPECT_EQ(file.GetSize(), 6);
  EXPECT_EQ(file.Read(buffer, 10), 4);
  EXPECT_EQ(std::string(buffer, 4), "A\nB\n");

  // A text read that stops on a kept byte leaves the position right after it.
  ASSERT_TRUE(file.Open(name, kFileReadText));
  EXPECT_EQ(file.Read(buffer, 1), 1);
  // A position of 1 shows that the carriage return after A has not been consumed yet.
  EXPECT_EQ(file.Tell(), 1);
  file.Unget();
  EXPECT_EQ(FileGetc(&file), 'A');
}

TEST_P(FileKindTest, SeekTellGetcAndEnd) {
  TFile file;
  ASSERT_TRUE(file.Open(GetParam(), kFileReadBinary));
  // Two before the end of six is offset 4, the second carriage return. Binary mode delivers it
  // unchanged.
  file.Seek(-2, kSeekEnd);
  EXPECT_EQ(file.Tell(), 4);
  EXPECT_EQ(FileGetc(&file), '\r');
  EXPECT_EQ(FileGetc(&file), '\n');
  EXPECT_EQ(FileGetc(&file), -1);
  EXPECT_TRUE(FileEof(&file));
  // Start plus 1, then 1 more, lands on offset 2, the first line feed.
  file.Seek(1, kSeekStart);
  file.Seek(1, kSeekCurrent);
  EXPECT_EQ(FileGetc(&file), '\n');
  file.Unget();
  EXPECT_EQ(FileGetc(&file), '\n');
}

// Cases named by the kind of file: "Disk", "Memory", "Packed".
INSTANTIATE_TEST_SUITE_P(Kinds, FileKindTest, ::testing::Values("disk.txt", "memory.txt", "packed.txt"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           // Test names cannot contain a dot, so the extension is cut off:
                           // disk.txt becomes disk, then Disk.
                           name = name.substr(0, name.find('.'));
                           name[0] = static_cast<char>(name[0] - 'a' + 'A');
                           return name;
                         });

TEST_F(KindFixture, BlocksClampPositionsAndRefuseWriting) {
  for (const char* name : {"hundred.bin", "hundred.mem"}) {
    SCOPED_TRACE(name);
    TFile file;
    ASSERT_TRUE(file.Open(name, kFileReadBinary));
    char buffer[100];
    file.Seek(90, kSeekStart);
    // Only 10 of the 100 bytes lie beyond position 90, so the count is cut to 10.
    EXPECT_EQ(file.Read(buffer, 100), 10);
    EXPECT_TRUE(file.IsEof());
    // Positions clamp to the range 0 to 100: 500 becomes 100, and 100 - 500 = -400 becomes 0.
    file.Seek(500, kSeekStart);
    EXPECT_EQ(file.Tell(), 100);
    file.Seek(-500, kSeekCurrent);
    EXPECT_EQ(file.Tell(), 0);
    EXPECT_EQ(file.Write("x", 1), 0);
    for (int mode : {kFileWriteBinary, kFileWriteText, kFileAppendBinary, kFileAppendText})
      EXPECT_FALSE(file.Open(name, mode)) << mode;
  }
}

TEST_F(KindFixture, MemoryFileCanBeUnregistered) {
  EXPECT_TRUE(FileExists("MEMORY.TXT"));
  // Null data with size 0 removes the entry. The three spellings show that letter case does not
  // matter in names.
  RegisterMemoryFile("Memory.txt", nullptr, 0);
  EXPECT_FALSE(FileExists("memory.txt"));
}

TEST_F(FileFixture, ClosedHandleAnswersNeutrally) {
  TFile file;
  char byte;
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(file.Tell(), -1);
  EXPECT_EQ(file.Read(&byte, 1), 0);
  EXPECT_EQ(file.Write(&byte, 1), 0);
  EXPECT_EQ(file.GetSize(), 0);
  EXPECT_TRUE(file.IsEof());
  EXPECT_EQ(FileGetc(nullptr), -1);
  EXPECT_TRUE(FileIsClosed(nullptr));
  EXPECT_EQ(FileOpen("nowhere.txt", kFileReadBinary), nullptr);
  EXPECT_FALSE(file.Open("user:x.dat", 6));
}

TEST_F(FileFixture, WritingMakesFoldersBelowTheUserFolder) {
  TFile* file = FileOpen("user:saves/deep/one.dat", kFileWriteBinary);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(FileWrite(file, "abc", 3), 3);
  FileClose(file);
  EXPECT_EQ(ReadDisk("user/saves/deep/one.dat"), "abc");

  // Appending keeps the existing abc, and the line feed is stored as one byte with no carriage
  // return added.
  file = FileOpen("user:saves/deep/one.dat", kFileAppendText);
  ASSERT_NE(file, nullptr);
  FileWrite(file, "d\n", 2);
  FileClose(file);
  EXPECT_EQ(ReadDisk("user/saves/deep/one.dat"), "abcd\n");

  // Outside the per-user and all-users roots no folder is made.
  EXPECT_EQ(FileOpen("desktop:new/one.dat", kFileWriteBinary), nullptr);
  EXPECT_FALSE(std::filesystem::exists(Path("desktop/new")));
}

// A name resolved for writing but never written, or a file removed since the
// scan, does not exist; a written one does.
TEST_F(FileFixture, FileExistsAsksTheDisk) {
  WriteFile("assets/gone.txt", "x");
  BuildNameMap();
  EXPECT_TRUE(FileExists("gone.txt"));
  // The name map still lists the file here, so only a look at the disk can give the right answer.
  std::filesystem::remove(Path("assets/gone.txt"));
  EXPECT_FALSE(FileExists("gone.txt"));

  EXPECT_FALSE(ResolvePath("user:never.dat", false).IsEmpty());
  EXPECT_FALSE(FileExists("user:never.dat"));
  ASSERT_TRUE(FileReplace("user:saved.dat", "abc", 3));
  EXPECT_TRUE(FileExists("user:saved.dat"));
}

// A replaced file holds exactly the new bytes and keeps its permissions; no
// temporary file is left; a name that is no disk file is refused.
TEST_F(FileFixture, FileReplaceWritesTheWholeFile) {
  WriteFile("user/keep/one.dat", "old contents");
  std::filesystem::permissions(Path("user/keep/one.dat"), std::filesystem::perms(0640));
  ASSERT_TRUE(FileReplace("user:keep/one.dat", "new", 3));
  EXPECT_EQ(ReadDisk("user/keep/one.dat"), "new");
  EXPECT_EQ(std::filesystem::status(Path("user/keep/one.dat")).permissions(), std::filesystem::perms(0640));
  // Zero bytes are valid content: the call succeeds, makes both folders and leaves an empty file.
  ASSERT_TRUE(FileReplace("user:made/below/two.dat", "", 0));
  EXPECT_EQ(ReadDisk("user/made/below/two.dat"), "");
  // Only one.dat and two.dat may remain; a leftover temporary file would raise the count to 3.
  size_t entries = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(Path("user"))) entries += e.is_regular_file();
  EXPECT_EQ(entries, 2u);
  RegisterMemoryFile("memory.dat", "m", 1);
  EXPECT_FALSE(FileReplace("memory.dat", "x", 1));
  EXPECT_FALSE(FileReplace("nowhere.dat", "x", 1));
}

TEST_F(FileFixture, DiskPathsKeepTheirKindWhateverTheirFirstCharacter) {
  WriteFile("assets/&1,5", "disk!");
  WriteFile("assets/@0:0,5", "also!");
  BuildNameMap();
  for (const char* name : {"&1,5", "@0:0,5"}) {
    std::string text;
    ASSERT_TRUE(FileReadAll(name, kFileReadBinary, &text, 100)) << name;
    EXPECT_EQ(text.size(), 5u);
  }
  std::string raw;
  // The :: prefix reaches the same file by its path instead of by its mapped name.
  ASSERT_TRUE(FileReadAll(TString(("::" + Path("assets/&1,5")).c_str()), kFileReadBinary, &raw, 100));
  EXPECT_EQ(raw, "disk!");
}

}  // namespace
