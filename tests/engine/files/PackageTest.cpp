/*
 * Tests the package reader on directories built by the writer and by hand, then the effect of bad
 * or replaced packages on the name map. U32 and Entry assemble raw directories whose numbers may
 * be false, which the writer would not produce. The directory tests hand bytes straight to
 * ParsePackageDirectory, while the fixture tests go through files, BuildNameMap and TFile. A
 * package counts as a whole: one bad entry makes the reader refuse all of it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/files/FileFixture.h"
#include "engine/files/TFile.h"

namespace {

std::string U32(uint32_t v) {
  return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
}

// Offset and size are written as given, without a check against the data. The length is a single
// byte, so a name can have at most 255 characters.
std::string Entry(const std::string& name, uint32_t offset, uint32_t size) {
  return static_cast<char>(name.size()) + name + U32(offset) + U32(size);
}

TEST(PackageDirectory, ReadsAWrittenPackage) {
  std::string bytes, error;
  ASSERT_TRUE(BuildPackage({{"a/b.png", "12345"}, {"c", ""}, {"d", "xy"}}, &bytes, &error));
  std::vector<TPackageEntry> entries;
  ASSERT_TRUE(
      ParsePackageDirectory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &entries, &error));
  ASSERT_EQ(entries.size(), 3u);
  // Here 8 + 16 + 10 + 10 = 44. The empty entry "c" starts at 49 and takes no room, so "d" starts
  // at 49 as well.
  const uint32_t dataStart = 8 + (1 + 7 + 8) + (1 + 1 + 8) + (1 + 1 + 8);
  EXPECT_EQ(entries[0].name, "a/b.png");
  EXPECT_EQ(entries[0].offset, dataStart);
  EXPECT_EQ(entries[1].offset, dataStart + 5);
  EXPECT_EQ(entries[1].size, 0u);
  EXPECT_EQ(bytes.substr(entries[2].offset, entries[2].size), "xy");

  // A length of 256 does not fit the length byte.
  EXPECT_FALSE(BuildPackage({{std::string(256, 'n'), ""}}, &bytes, &error));
  EXPECT_FALSE(BuildPackage({{"", "x"}}, &bytes, &error));
}

TEST(PackageDirectory, RefusesDamagedDirectories) {
  // The header takes 8 bytes and the entry 1 + 3 + 8 = 12, so the data begins at 20 and the file
  // ends at 22.
  const std::string good = "ZNPK" + U32(1) + Entry("abc", 20, 2) + "xy";
  ASSERT_EQ(good.size(), 22u);
  // Most cases change one thing in the good package. In the wrapping one, 0xFFFFFFF0 + 0x20 gives
  // 0x10 in 32 bits, which lies inside the file, so a check of that sum alone would let it
  // through.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"wrong magic", "ZNPX" + good.substr(4)},
      {"header cut", "ZNPK" + U32(1).substr(0, 2)},
      {"truncated directory", good.substr(0, 14)},
      {"name past the end", "ZNPK" + U32(1) + "\xff" + "abc"},
      {"count beyond the file", "ZNPK" + U32(0xFFFFFFFF) + Entry("abc", 20, 2)},
      {"entry past the end", "ZNPK" + U32(1) + Entry("abc", 20, 3) + "xy"},
      {"offset past the end", "ZNPK" + U32(1) + Entry("abc", 23, 0) + "xy"},
      {"offset and size wrap", "ZNPK" + U32(1) + Entry("abc", 0xFFFFFFF0u, 0x20) + "xy"},
  };
  std::vector<TPackageEntry> entries;
  std::string error;
  // Reading the good package first leaves an entry in the vector, so the first refusal below also
  // proves that a failed read empties it.
  ASSERT_TRUE(
      ParsePackageDirectory(reinterpret_cast<const uint8_t*>(good.data()), good.size(), &entries, &error));
  for (const auto& c : cases) {
    EXPECT_FALSE(ParsePackageDirectory(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(),
                                       &entries, &error))
        << c.what;
    EXPECT_TRUE(entries.empty()) << c.what;
  }
}

// Directories that end exactly at the end of the file are read whole; one
// byte less is refused. The bytes sit in a block of their own size, so a read
// past the end is also an ASan error.
TEST(PackageDirectory, DirectoryEndingAtTheLastByte) {
  for (const size_t nameLength : {size_t{1}, size_t{7}, size_t{255}}) {
    SCOPED_TRACE(nameLength);
    const std::string name(nameLength, 'n');
    // Both entries point at bytes of the header, which is accepted as long as the range lies
    // inside the file. It keeps them valid after every cut below, so only the shortened directory
    // can cause the refusal.
    const std::string exact = "ZNPK" + U32(2) + Entry("a", 0, 4) + Entry(name, 8, 0);
    // The cuts take the last byte, then both numbers of the last entry, then its name too, leaving
    // just the length byte.
    for (const size_t cut : {size_t{0}, size_t{1}, size_t{8}, nameLength + 8}) {
      const std::vector<uint8_t> bytes(exact.begin(), exact.end() - static_cast<std::ptrdiff_t>(cut));
      std::vector<TPackageEntry> entries;
      std::string error;
      const bool read = ParsePackageDirectory(bytes.data(), bytes.size(), &entries, &error);
      EXPECT_EQ(read, cut == 0) << "cut " << cut;
      if (read) {
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[1].name, name);
        EXPECT_EQ(entries[1].offset, 8u);
      }
    }
  }
}

TEST_F(FileFixture, DamagedOrForeignPackagesAddNoNames) {
  // The entry's range fits the file, so only the magic is wrong.
  WriteFile("assets/foreign.znp", "ZIPK" + U32(1) + Entry("foreign.txt", 24, 2) + "xy");
  // The range of first.txt fits the file, but second.txt would end at 240, and neither name may be
  // added.
  WriteFile("assets/cut.znp",
            "ZNPK" + U32(2) + Entry("first.txt", 40, 2) + Entry("second.txt", 40, 200) + "xy");
  WriteFile("assets/empty.znp", "");
  BuildNameMap();
  EXPECT_EQ(GetPackageCount(), 0);
  for (const char* name : {"foreign.txt", "first.txt", "second.txt"}) EXPECT_FALSE(FileExists(name)) << name;
  EXPECT_TRUE(FileExists("cut.znp"));  // still an ordinary loose file
}

TEST_F(FileFixture, EntryOfAReplacedPackageStaysInsideTheNewView) {
  WritePackage("assets/p.znp", {{"big.bin", std::string(1000, 'b')}});
  BuildNameMap();
  TFile stillOpen;
  // This handle must be opened before the package is replaced, as it has to outlive the old view.
  ASSERT_TRUE(stillOpen.Open("big.bin", kFileReadBinary));

  // A new file under the same name, as the packer writes it (never rewritten in place).
  WritePackage("assets/p.new", {{"small.bin", "s"}});
  // The rename puts another file under the name and leaves the old file's bytes untouched for the
  // open handle.
  std::filesystem::rename(Path("assets/p.new"), Path("assets/p.znp"));
  ASSERT_TRUE(OpenPackage("::assets/p.znp"));
  // The old name still points into package 0, which is now too small for it.
  EXPECT_FALSE(TFile().Open("big.bin", kFileReadBinary));
  char buffer[1000];
  EXPECT_EQ(stillOpen.Read(buffer, 1000), 1000);  // the open handle keeps its old view
  EXPECT_EQ(buffer[999], 'b');
}

}  // namespace
