// Cabinets made by gcab (and byte-patched where a name must be hostile): the good
// one unpacks into a private folder; every hostile one is refused whole, writes
// nothing outside, and leaves no folder behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "hostcontrol/AbandonedFolders.h"
#include "hostcontrol/CabinetCheck.h"
#include "hostcontrol/GameUnpack.h"
#include "hostcontrol/UnpackFolder.h"
#include "platform/cab/Cabinet.h"
#include "tests/hostcontrol/support/CabinetPatch.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string rather than an error, so a missing file shows
// up in the callers as contents that differ.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A sentinel folder with the unpack root deep inside it, so that a name climbing
// out of the private folder lands in the sentinel, where the test sees it.
class Unpack : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cabtest::ReadBytes(FIXTURE_CABINET, &mCabinet));
    // The process id and the test's name keep the folders of parallel runs and of other tests
    // apart; an earlier process may have had the same id, hence the removal before use.
    mSentinel = fs::temp_directory_path() / ("vantorelctl-test-" + std::to_string(getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(mSentinel);
    // The depth matters: the private folder is made inside root, so "..\..\..\evil" climbs from it
    // through root and b and would land at a/evil, still below the sentinel and so listed by
    // Tree(). With fewer levels here such a file would escape the comparison.
    mRoot = mSentinel / "a" / "b" / "root";
    fs::create_directories(mRoot);
  }
  void TearDown() override { fs::remove_all(mSentinel); }

  // Every path below the sentinel folder.
  std::vector<std::string> Tree() const {
    std::vector<std::string> paths;
    for (const auto& e : fs::recursive_directory_iterator(mSentinel))
      paths.push_back(e.path().lexically_relative(mSentinel));
    // Directory iteration has no fixed order; sorting is what lets the tests compare the result
    // with a literal list.
    std::sort(paths.begin(), paths.end());
    return paths;
  }

  // Unpacks below mRoot with a flag that is never raised. The diagnostic lines are appended, so a
  // string used for two runs holds the lines of both.
  bool Run(const std::string& cabinet, vctl::GameFiles* files, std::string* diagnostics) {
    vctl::Diagnostics diag;
    std::atomic<bool> cancel{false};
    const bool ok = vctl::UnpackCabinet(cabinet.data(), cabinet.size(), mRoot, files, cancel, &diag);
    for (const std::string& line : diag.Take()) *diagnostics += line + "\n";
    return ok;
  }

  std::string mCabinet;
  fs::path mSentinel, mRoot;
};

TEST_F(Unpack, TheGoodCabinet) {
  cab::MemoryCabinet cabinet;
  std::string error;
  ASSERT_TRUE(cabinet.Open(mCabinet.data(), mCabinet.size(), &error)) << error;
  // Fatal on a mismatch, because the checks below index entries up to 3.
  ASSERT_EQ(cabinet.Entries().size(), 4u);
  // gcab stores the names with backslashes, in the order it was given them.
  EXPECT_EQ(cabinet.Entries()[0].name, "vantorel");
  // The sizes are those of the unpacked contents compared further down: "#!/bin/sh\nexit 0\n" is
  // 10 + 7 = 17 bytes, and "first asset\n" is 12.
  EXPECT_EQ(cabinet.Entries()[0].size, 17u);
  EXPECT_EQ(cabinet.Entries()[1].name, "assets\\a1.txt");
  EXPECT_EQ(cabinet.Entries()[1].size, 12u);
  EXPECT_EQ(cabinet.Entries()[3].name, "assets\\q\\ab");

  vctl::GameFiles files;
  std::string diagnostics;
  ASSERT_TRUE(Run(mCabinet, &files, &diagnostics)) << diagnostics;
  const fs::path folder = files.folder;
  EXPECT_EQ(folder.parent_path(), mRoot);
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix;
  // the rest of the folder's name is left open.
  EXPECT_EQ(folder.filename().string().rfind("vantorelctl-", 0), 0u);
  EXPECT_EQ(files.program, (folder / "vantorel").string());
  EXPECT_EQ(Slurp(folder / "assets" / "a1.txt"), "first asset\n");
  EXPECT_EQ(Slurp(folder / "assets" / "q" / "ab"), "in a sub-folder\n");
  EXPECT_EQ(Slurp(folder / "vantorel"), "#!/bin/sh\nexit 0\n");
  struct stat st {};
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  // The mask drops the file type but keeps the set-id and sticky bits, so those must be clear too.
  // Folder and program need the owner's execute bit, which an asset must not have (0600).
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  ASSERT_EQ(stat(files.program.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  ASSERT_EQ(stat((folder / "assets" / "a2.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // a, a/b, root, the folder, its lock file, vantorel, assets, 2 files, q, q/ab
  EXPECT_EQ(Tree().size(), 11u);
  EXPECT_TRUE(fs::is_regular_file(folder / vctl::kOwnerLockName));

  // Two launches get two folders.
  vctl::GameFiles second;
  ASSERT_TRUE(Run(mCabinet, &second, &diagnostics));
  EXPECT_NE(second.folder, files.folder);
  std::string error2;
  // Both folders are deleted through the control's own function, not by TearDown, so that the last
  // check can show that it takes the lock file and the sub-folders along and leaves root itself
  // standing.
  EXPECT_TRUE(vctl::DeleteFolderTree(files.folder, &error2)) << error2;
  EXPECT_TRUE(vctl::DeleteFolderTree(second.folder, &error2)) << error2;
  EXPECT_EQ(Tree(), (std::vector<std::string>{"a", "a/b", "a/b/root"}));
}

TEST_F(Unpack, HostileCabinetsAreRefusedWhole) {
  using Patch = std::function<bool(std::string*)>;
  // Each replacement used below is exactly as long as the name it replaces: "assets\a1.txt" and
  // "..\..\..\evil" are both 13 bytes, "vantorel" and "assets\q" both 8. Keep to that in a new
  // case, so that the bytes after the name stay where they are. The lambda keeps the two pointers,
  // which is fine for literals.
  const auto name = [](const char* from, const char* to) {
    return Patch([=](std::string* b) { return cabtest::ReplaceName(b, from, to); });
  };
  // A patch turns the good cabinet into a hostile one and answers whether it could. The reason is
  // looked for anywhere in the joined diagnostics, so it can be just the telling part of a line.
  const struct {
    const char* what;
    Patch patch;
    const char* reason;
  } cases[] = {
      {"traversal", name("assets\\a1.txt", "..\\..\\..\\evil"), "not a plain relative path"},
      {"traversal with slashes", name("assets\\a1.txt", "../../../evil"), "not a plain relative path"},
      {"absolute name", name("assets\\a1.txt", "/tmp/evil.txt"), "not a plain relative path"},
      {"absolute with a backslash", name("assets\\a1.txt", "\\tmp\\evil.txt"), "not a plain relative path"},
      {"empty component", name("assets\\a1.txt", "assets\\\\a1.tx"), "not a plain relative path"},
      {"trailing separator", name("assets\\a1.txt", "assets\\a1.tx\\"), "not a plain relative path"},
      {"dot", name("assets\\a1.txt", "assets\\.\\a1.t"), "not a plain relative path"},
      {"dot dot", name("assets\\a1.txt", "assets\\..\\a1x"), "not a plain relative path"},
      {"a colon", name("assets\\a1.txt", "assets\\a1:txt"), "not a plain relative path"},
      {"not ASCII", name("assets\\a1.txt", "assets\\\xC3\xA9.txt"), "not a plain relative path"},
      {"a control character", name("assets\\a1.txt", "assets\\a1\x01txt"), "not a plain relative path"},
      {"duplicate", name("assets\\a2.txt", "assets\\a1.txt"), "two entries named assets/a1.txt"},
      {"duplicate by the other slash", name("assets\\a2.txt", "assets/a1.txt"),
       "two entries named assets/a1.txt"},
      {"file and folder", name("vantorel", "assets\\q"), "assets/q is both a file and a folder"},
      {"no program", name("vantorel", "vantorex"), "no program"},
      {"checksum damage", Patch([](std::string* b) {
         cabtest::DamageData(b);
         return true;
       }),
       ""},
      {"truncated", Patch([](std::string* b) {
         b->resize(b->size() * 2 / 3);
         return true;
       }),
       ""},
      {"declared size over the cap",
       Patch([](std::string* b) { return cabtest::SetDeclaredSize(b, "vantorel", 0x7fffffff); }),
       "MB in all"},
      {"declared size past the data",
       Patch([](std::string* b) { return cabtest::SetDeclaredSize(b, "vantorel", 100000); }), ""},
      {"not a cabinet", Patch([](std::string* b) {
         (*b)[0] = 'X';
         return true;
       }),
       "not a cabinet"},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh copy, so a cabinet carries one kind of damage and the refusal
    // can be put down to it.
    std::string bytes = mCabinet;
    // A patch that did not find its name would leave the good cabinet, and the case would test
    // nothing; that ends the test instead of counting as a failed refusal.
    ASSERT_TRUE(c.patch(&bytes)) << c.what;
    vctl::GameFiles files;
    std::string diagnostics;
    EXPECT_FALSE(Run(bytes, &files, &diagnostics)) << c.what;
    EXPECT_NE(diagnostics.find(c.reason), std::string::npos) << c.what << ": " << diagnostics;
    // Exactly the folders SetUp made may remain. This catches a private folder left behind as well
    // as a file that climbed out of it.
    EXPECT_EQ(Tree(), (std::vector<std::string>{"a", "a/b", "a/b/root"})) << c.what;
    EXPECT_TRUE(files.folder.empty()) << c.what;
  }
  // The absolute names point outside the sentinel, where Tree() cannot see them, so their target
  // is looked up directly.
  EXPECT_FALSE(fs::exists("/tmp/evil.txt"));
}

TEST_F(Unpack, ACancelledUnpackLeavesNothing) {
  vctl::Diagnostics diag;
  // Raised before the call, so the outcome does not hang on timing.
  std::atomic<bool> cancel{true};
  vctl::GameFiles files;
  EXPECT_FALSE(vctl::UnpackCabinet(mCabinet.data(), mCabinet.size(), mRoot, &files, cancel, &diag));
  EXPECT_EQ(Tree(), (std::vector<std::string>{"a", "a/b", "a/b/root"}));
}

TEST(CabinetCheck, Limits) {
  std::vector<cab::Entry> entries = {{"vantorel", 10}, {"assets\\x", 10}};
  std::vector<std::string> paths;
  uint64_t total = 0;
  std::string error;
  EXPECT_TRUE(vctl::CheckCabinet(entries, &paths, &total, &error)) << error;
  // The paths come back in the order of the entries, with each backslash turned into a slash.
  EXPECT_EQ(paths, (std::vector<std::string>{"vantorel", "assets/x"}));
  EXPECT_EQ(total, 20u);

  // The program still counts 10 bytes, so the sum is exactly the cap, which is accepted; the one
  // byte added next takes it over.
  entries[1].size = vctl::kMaxCabinetBytes - 10;
  EXPECT_TRUE(vctl::CheckCabinet(entries, &paths, &total, &error));
  entries[1].size += 1;
  EXPECT_FALSE(vctl::CheckCabinet(entries, &paths, &total, &error));

  entries = {{"vantorel", 0}};
  // Counting starts at 1 because the program is already in the list, which therefore ends with
  // exactly kMaxCabinetEntries entries. All sizes are 0, so the entry added after it can be
  // refused only for the count.
  for (size_t i = 1; i < vctl::kMaxCabinetEntries; ++i)
    entries.push_back({"assets\\" + std::to_string(i), 0});
  EXPECT_TRUE(vctl::CheckCabinet(entries, &paths, &total, &error)) << error;
  entries.push_back({"assets\\more", 0});
  EXPECT_FALSE(vctl::CheckCabinet(entries, &paths, &total, &error));

  // A cabinet needs both the program and something below the asset folder; each of these two calls
  // lacks one of them.
  EXPECT_FALSE(vctl::CheckCabinet({{"vantorel", 1}}, &paths, &total, &error));
  EXPECT_EQ(error, "no asset folder");
  EXPECT_FALSE(vctl::CheckCabinet({{"assets\\a", 1}}, &paths, &total, &error));
  EXPECT_EQ(error, "no program");

  std::string path;
  // The limit applies to a single component: 255 characters pass and 256 do not, though both names
  // are far shorter than the limit on a whole name.
  EXPECT_TRUE(vctl::EntryPath("assets\\" + std::string(255, 'n'), &path));
  EXPECT_FALSE(vctl::EntryPath("assets\\" + std::string(256, 'n'), &path));
  // Builds "a\a\a..." from one-letter components, so that only the whole length counts. It grows
  // by two from 1 and so stays odd, stopping at 1023; one more letter makes 1024, which is
  // accepted, and a further "\a" makes 1025, which is not.
  std::string longest = "a";
  while (longest.size() + 2 <= vctl::kMaxEntryName) longest += "\\a";
  EXPECT_EQ(longest.size(), 1023u);
  EXPECT_TRUE(vctl::EntryPath(longest + "a", &path));
  EXPECT_FALSE(vctl::EntryPath(longest + "\\a", &path));
  EXPECT_FALSE(vctl::EntryPath("", &path));
}

// Extracting entries in directory order decompresses a folder again for each
// entry that lies before the previous one (or after another folder's): that
// work, not only the declared sizes, is bounded.
TEST(CabinetCheck, DecompressionWorkIsBounded) {
  // Puts the program in front, one byte at offset 0 of folder 0, so the work of each case begins
  // with 1. The last two fields of an entry are its folder and its offset in the unpacked folder.
  auto cabinet = [](std::vector<cab::Entry> rest) {
    rest.insert(rest.begin(), {"vantorel", 1, 0, 0});
    return rest;
  };
  // Each entry lies 64 KB before the previous one, so the folder is unpacked from its start every
  // time: 64 KB * (4000 + 3999 + ... + 1), roughly 500 GB for 4000 declared bytes.
  std::vector<cab::Entry> falling = cabinet({});
  for (uint64_t i = 0; i < 4000; ++i)
    falling.push_back({"assets\\" + std::to_string(i), 1, 0, (4000 - i) * 64 * 1024});
  // The same offsets going up cost one pass: 4000 * 64 KB and the last byte, just under the 256 MB
  // named in the error.
  std::vector<cab::Entry> rising = cabinet({});
  for (uint64_t i = 0; i < 4000; ++i)
    rising.push_back({"assets\\" + std::to_string(i), 1, 0, (i + 1) * 64 * 1024});
  // Going forward costs the distance from the current position to the entry's end; going back or
  // changing folder costs everything from the folder's start. In "one back", the program costs 1,
  // a ends at 30 and costs 29 from there, and b at 5 starts over and costs 10. In "folders in
  // turn" each change starts over: 104, then 5, then 108.
  const struct {
    const char* what;
    std::vector<cab::Entry> entries;
    uint64_t work;
  } cases[] = {
      {"in order", cabinet({{"assets\\a", 10, 0, 1}, {"assets\\b", 5, 0, 11}}), 16},
      {"one back", cabinet({{"assets\\a", 10, 0, 20}, {"assets\\b", 5, 0, 5}}), 1 + 29 + 10},
      {"folders in turn",
       cabinet({{"assets\\a", 4, 1, 100}, {"assets\\b", 4, 0, 1}, {"assets\\c", 4, 1, 104}}),
       1 + 104 + 5 + 108},
      {"rising offsets", rising, 4000 * 64 * 1024 + 1},
      {"falling offsets", falling, 0},  // far past the bound: not summed here
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> paths;
    uint64_t total = 0;
    std::string error;
    const uint64_t work = vctl::DecompressionWork(c.entries);
    // A work of 0 marks the case expected to exceed the bound; its exact sum is not compared.
    if (c.work) {
      EXPECT_EQ(work, c.work);
    }
    const bool bounded = work <= vctl::kMaxCabinetBytes;
    EXPECT_EQ(bounded, c.work != 0);
    // CheckCabinet must come to the same verdict as the bare sum. The declared sizes are tiny
    // here, so they cannot be the cause of a refusal.
    EXPECT_EQ(vctl::CheckCabinet(c.entries, &paths, &total, &error), bounded) << error;
    if (!bounded) {
      EXPECT_EQ(error, "more than 256 MB to decompress in all");
    }
  }
}

// A stop is seen while the decompressor makes its way to an entry far into a
// folder, before a single byte of the entry reaches the sink.
TEST(CabinetExtract, CancellingIsSeenInsideAnEntry) {
  const fs::path dir = fs::temp_directory_path() / ("vantorelctl-cancel-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The stream is a temporary, so the file is flushed and closed at the end of the statement,
  // before gcab reads it.
  std::ofstream(dir / "zeros", std::ios::binary) << std::string(8 << 20, '\0');
  std::ofstream(dir / "last", std::ios::binary) << "x";
  // The change of folder lets gcab be given bare names, and their order puts the zeros in front of
  // the one-byte entry.
  const std::string command =
      "cd '" + dir.string() + "' && gcab -c -z '" + (dir / "c.cab").string() + "' zeros last >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) {
    fs::remove_all(dir);
    GTEST_SKIP() << "gcab could not make the cabinet";
  }
  std::string bytes;
  ASSERT_TRUE(cabtest::ReadBytes((dir / "c.cab").string(), &bytes));
  fs::remove_all(dir);
  cab::MemoryCabinet cabinet;
  std::string error;
  ASSERT_TRUE(cabinet.Open(bytes.data(), bytes.size(), &error)) << error;
  ASSERT_EQ(cabinet.Entries().size(), 2u);
  // Shows that both files share one run of data, with "last" behind the 8 MB of zeros. Without
  // that, extracting it would have no long way on which to see the flag.
  EXPECT_EQ(cabinet.Entries()[1].offset, uint64_t(8 << 20));

  // With the flag raised the extraction stops on its way through the 8 MB in
  // front of the entry, which the sink never sees.
  std::atomic<bool> cancel{true};
  cabinet.SetCancel(&cancel);
  int reads = 0;
  std::string got;
  EXPECT_FALSE(cabinet.Extract(
      1,
      [&](const void* b, size_t n) {
        ++reads, got.append(static_cast<const char*>(b), n);
        return true;
      },
      &error));
  EXPECT_EQ(error, "stopped");
  EXPECT_EQ(reads, 0);
  // Without the flag the same entry comes out whole.
  cab::MemoryCabinet again;
  // A second cabinet over the same bytes, so that nothing the stopped extraction left in the first
  // can affect this one.
  ASSERT_TRUE(again.Open(bytes.data(), bytes.size(), &error)) << error;
  cancel = false;
  again.SetCancel(&cancel);
  EXPECT_TRUE(again.Extract(
      1,
      [&](const void* b, size_t n) {
        got.append(static_cast<const char*>(b), n);
        return true;
      },
      &error))
      << error;
  // The string was not cleared in between, so this also confirms that the stopped extraction
  // delivered nothing.
  EXPECT_EQ(got, "x");
}

}  // namespace
