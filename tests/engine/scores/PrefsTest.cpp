/*
 * These tests drive TPrefs from both ends: some build the bytes of prefs.dat by hand and check
 * what a store reads from them, others save through one store and read through a second. The
 * helpers nest: Key, User or Pair makes a plain payload, Record enciphers it, and Raw puts the tag
 * and length in front. The file, the config values and the install.txt entry must be set before a
 * TPrefs is built, since the tests expect its contents right after construction. Both file forms
 * are covered, the tagged records and the older XML that starts with "<>".
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ScoresFixture.h"
#include "engine/core/Log.h"
#include "engine/crypto/TCipher.h"
#include "engine/prefs/CipherBuffer.h"
#include "engine/prefs/TPrefs.h"

namespace {

class PrefsTest : public ScoresFixture {
 protected:
  void SetUp() override {
    ScoresFixture::SetUp();
    cipher_.SetKey(kKey);
  }

  // One record as the store writes it; `plain` is enciphered unless the tag is "USER".
  std::string Record(const char* tag, const std::string& plain) {
    // Only the first letter of the tag is looked at, so a made-up tag such as "XXXX" gets an
    // enciphered payload too.
    const std::string payload = tag[0] == 'U' ? plain : EncipherBytes(*active_, plain.data(), int(plain.size()));
    // The length counts the enciphered bytes, not the plain ones: the 10 plain bytes of a "lives"
    // pair are stored as 16.
    return Raw(tag, static_cast<uint32_t>(payload.size()), payload);
  }
  // The length is passed apart from the payload so that a test can write a header that doesn't
  // match what follows it. The tag must have at least four characters.
  static std::string Raw(const char* tag, uint32_t length, const std::string& payload) {
    std::string out(tag, 4);
    // Low byte first: 0x400001 is written as 01 00 40 00.
    for (int i = 0; i < 4; ++i) out += static_cast<char>((length >> (8 * i)) & 0xFF);
    return out + payload;
  }
  static std::string Key(const std::string& key) { return key + '\0'; }
  static std::string User(uint16_t slot) { return std::string{char(slot & 0xFF), char(slot >> 8)}; }
  static std::string Pair(const std::string& name, const std::string& value) {
    // The count takes in the name's terminator, so "lives" gives 6, written as 06 00. The value
    // has no count of its own; it is what remains of the payload.
    const uint16_t m = static_cast<uint16_t>(name.size() + 1);
    return std::string{char(m & 0xFF), char(m >> 8)} + name + '\0' + value + '\0';
  }

  void UseInstallFile(const std::string& content) {
    const std::string path = (dir_ / "cwd" / "install.txt").string();
    WriteBytes(path, content);
    // The store finds install.txt through this name entry, so writing the file alone would not be
    // enough. Empty content still makes an entry, which is a different case from having none.
    SetNameEntry("install.txt", TResolvedName::Disk(path.c_str()));
  }

  TCipher cipher_;
  // A test that points this at another cipher must point it back before it builds records meant to
  // be readable.
  TCipher* active_ = &cipher_;  // the cipher Record uses
};

TEST_F(PrefsTest, SlotsUsersAndDefaults) {
  TPrefs prefs(false);
  EXPECT_EQ(prefs.GetUserCount(), 0);
  prefs.SetString(4, "name", "Ann", false);
  // The count is the highest user plus one, not the number of users set: storing only user 4 gives
  // 5.
  EXPECT_EQ(prefs.GetUserCount(), 5);
  // Slot -1 lies outside the user count and holds values that belong to no user.
  prefs.SetString(-1, "music", "70", false);
  prefs.SetInt(0, "lives", 3, false);
  prefs.SetString(1, "name", "Bob", false);

  EXPECT_STREQ(prefs.GetString(-1, "music", "x").CStr(), "70");
  EXPECT_STREQ(prefs.GetString(5, "name", "none").CStr(), "none");
  EXPECT_STREQ(prefs.GetString(-2, "music", "none").CStr(), "none");
  EXPECT_EQ(prefs.GetInt(0, "lives", 9), 3);
  EXPECT_EQ(prefs.GetInt(0, "absent", 9), 9);
  EXPECT_EQ(prefs.GetInt(4, "name", 9), 0);  // not a number: what atoi gives

  // Removal closes the gap: Bob moves from 1 to 0, Ann from 4 to 3, and the count drops from 5 to
  // 4. A number past the end, as with 7 below, changes nothing.
  prefs.RemoveUser(0);
  EXPECT_EQ(prefs.GetUserCount(), 4);
  EXPECT_STREQ(prefs.GetString(0, "name", "").CStr(), "Bob");
  prefs.RemoveUser(7);
  EXPECT_EQ(prefs.GetUserCount(), 4);

  // A user the file could not hold back is refused rather than stored.
  prefs.SetString(1023, "name", "Last", false);
  // The file numbers user n as slot n + 1, because slot 0 stands for -1. User 1023 takes slot
  // 1024, the last one allowed, and user 1024 would need 1025.
  prefs.SetString(1024, "name", "Beyond", false);
  prefs.SetString(-2, "name", "Nobody", false);
  EXPECT_EQ(prefs.GetUserCount(), 1024);
}

TEST_F(PrefsTest, PairRecordLayout) {
  TPrefs prefs(false);
  prefs.SetString(-1, "lives", "3", false);
  const std::string bytes = prefs.BuildRecords();
  const std::string ikey = Record("IKEY", Key("/opt/game/"));
  // IKEY (current), IKEY (the map's one install), USER 0, KVPR.
  ASSERT_EQ(bytes.substr(0, ikey.size()), ikey);
  // The current key and the map's single install give two identical IKEY records, so one length,
  // doubled, steps over both.
  size_t at = 2 * ikey.size();
  EXPECT_EQ(bytes.substr(at, 10), Raw("USER", 2, User(0)));
  at += 10;
  // An empty payload leaves just the eight header bytes to compare. The enciphered part is opened
  // separately below.
  ASSERT_EQ(bytes.substr(at, 8), Raw("KVPR", 16, ""));
  const std::string plain = DecipherBytes(cipher_, bytes.data() + at + 8, 16);
  // Ten bytes: 2 for the count, 6 for "lives" with its terminator, 2 for "3" with its own. The
  // literal is split before the 3 because the hex escape would otherwise swallow that digit.
  EXPECT_EQ(plain, std::string("\x06\x00lives\x00" "3\x00", 10));
  EXPECT_EQ(bytes.size(), at + 8 + 16);
}

TEST_F(PrefsTest, SaveKeepsOtherInstallsAndReloads) {
  {
    TPrefs a(true);
    a.SetString(0, "name", "Ann", false);
    // The last argument asks for a save, which writes the whole store, so Ann from the unsaved
    // call before it reaches the file as well.
    a.SetString(-1, "music", "70", true);
  }
  // Under a different key the store starts with no users, yet its save must carry the records of
  // the first install along.
  SetConfig("installkey", "/Other/");
  {
    TPrefs b(true);
    EXPECT_EQ(b.GetUserCount(), 0);
    b.SetString(1, "name", "Zed", true);
  }
  // The key differs from the first one only in case, so it must find the same install. Zed, saved
  // under the other key, must not show up in the count.
  SetConfig("installkey", "/OPT/GAME/");
  TPrefs again(false);
  EXPECT_STREQ(again.GetInstallKey().CStr(), "/opt/game/");
  EXPECT_EQ(again.GetUserCount(), 1);
  EXPECT_STREQ(again.GetString(0, "name", "").CStr(), "Ann");
  EXPECT_STREQ(again.GetString(-1, "music", "").CStr(), "70");
}

// A save that cannot be written whole (here: the disk is full after 64
// bytes) keeps the stored file as it was.
TEST_F(PrefsTest, FailedSaveKeepsTheOldFile) {
  {
    TPrefs first(true);
    first.SetString(0, "name", "Ann", true);
  }
  const std::string before = ReadBytes(UserFile("prefs.dat"));
  ASSERT_FALSE(before.empty());
  {
    TPrefs prefs(true);
    const FileSizeLimit full(64);
    // The 500-character value makes the file far larger than the 64 bytes allowed, so this save
    // fails partway.
    prefs.SetString(0, "notes", std::string(500, 'x').c_str(), true);
  }
  EXPECT_EQ(ReadBytes(UserFile("prefs.dat")), before);
  EXPECT_EQ(UserFolderNames(), std::vector<std::string>{"prefs.dat"}) << "no temporary file is left";
  // Once there is room the next save replaces it.
  TPrefs prefs(true);
  prefs.SetString(0, "name", "Bob", true);
  // The writing store is still alive here, so the new value must have reached the file during
  // SetString and not in a destructor.
  TPrefs again(false);
  EXPECT_STREQ(again.GetString(0, "name", "").CStr(), "Bob");
}

TEST_F(PrefsTest, WriteDisabledLeavesFileAlone) {
  WriteBytes(UserFile("prefs.dat"), "untouched");
  TPrefs prefs(false);
  // A save is asked for, but the store was built with false, so the value changes in memory only.
  prefs.SetString(0, "name", "Ann", true);
  EXPECT_STREQ(prefs.GetString(0, "name", "").CStr(), "Ann");
  EXPECT_EQ(ReadBytes(UserFile("prefs.dat")), "untouched");
}

// Each damaged file keeps exactly what came before the damage.
TEST_F(PrefsTest, DamagedRecordsEndReadingAndKeepWhatCameBefore) {
  const std::string head = Record("IKEY", Key("/opt/game/")) + Record("USER", User(0)) +
                           Record("KVPR", Pair("a", "1"));
  const std::string good = Record("KVPR", Pair("b", "2"));
  TCipher other;
  other.SetKey("b3RoZXJrZXk=");
  active_ = &other;
  const std::string foreign = Record("IKEY", Key("/opt/game/")) + Record("USER", User(0)) +
                              Record("KVPR", Pair("a", "1"));
  // Switched back before the table is built, because its entries call Record too and must be
  // readable up to their damage.
  active_ = &cipher_;
  // Each damaged case puts the fault between pair "a" and pair "b", so "b" shows whether reading
  // went on past it. A record that is whole but follows the damage must stay unread. The last two
  // cases lose "a" as well, since no usable IKEY comes first.
  const struct {
    const char* what;
    std::string bytes;
    bool keepsA, keepsB;
  } cases[] = {
      {"intact", head + good, true, true},
      {"cut inside a payload", head + good.substr(0, good.size() - 3), true, false},
      {"cut inside a header", head + good.substr(0, 5), true, false},
      {"length 0", head + Raw("KVPR", 0, "") + good, true, false},
      {"length above the cap", head + Raw("KVPR", 0x400001, std::string(16, 'x')), true, false},
      {"slot above 1024", head + Record("USER", User(1025)) + good, true, false},
      {"unknown tag", head + Record("XXXX", "zz") + good, true, false},
      {"name longer than the payload", head + Record("KVPR", std::string("\x40\x00" "b", 3)) + good, true, false},
      {"starts with USER", Record("USER", User(0)) + good, false, false},
      {"written with another key", foreign, false, false},
  };
  for (const auto& c : cases) {
    WriteBytes(UserFile("prefs.dat"), c.bytes);
    TPrefs prefs(false);
    EXPECT_EQ(prefs.GetString(-1, "a", "-") == "1", c.keepsA) << c.what;
    EXPECT_EQ(prefs.GetString(-1, "b", "-") == "2", c.keepsB) << c.what;
  }
}

// Slot 1024 is the last a file may name: user 1023 is read, and reading stops
// at a record that names slot 1025, before anything it carries lands.
TEST_F(PrefsTest, SlotLimitAndNameLengthBoundaries) {
  const std::string head = Record("IKEY", Key("/opt/game/")) + Record("USER", User(1024)) + Record("KVPR", Pair("a", "1"));
  WriteBytes(UserFile("prefs.dat"), head + Record("USER", User(1025)) + Record("KVPR", Pair("b", "2")));
  {
    TPrefs prefs(false);
    EXPECT_STREQ(prefs.GetString(1023, "a", "-").CStr(), "1");
    EXPECT_STREQ(prefs.GetString(1024, "b", "-").CStr(), "-");
    EXPECT_EQ(prefs.GetUserCount(), 1024);
  }
  // A name that just fits its payload (no value after it) is read; one byte
  // longer than the payload ends reading.
  const struct {
    const char* what;
    std::string pair;
    // An empty string means the name was read with an empty value; "-" is the default, so the name
    // was never stored.
    const char* wantB;
  } cases[] = {
      {"name fills the payload", std::string("\x01\x00" "b", 3), ""},
      {"name one byte past the payload", std::string("\x02\x00" "b", 3), "-"},
      {"name two bytes past the payload", std::string("\x03\x00" "b", 3), "-"},
  };
  for (const auto& c : cases) {
    WriteBytes(UserFile("prefs.dat"), head + Record("KVPR", c.pair) + Record("KVPR", Pair("c", "3")));
    TPrefs prefs(false);
    EXPECT_STREQ(prefs.GetString(1023, "b", "-").CStr(), c.wantB) << c.what;
    // The pair "c" follows the tested record. It is expected only when wantB is empty, that is,
    // when the name fitted and reading continued.
    EXPECT_STREQ(prefs.GetString(1023, "c", "-").CStr(), *c.wantB ? "-" : "3") << c.what;
  }
}

TEST_F(PrefsTest, NamesAndValuesAreReadByLength) {
  // No terminators at all, and a value before any USER record.
  const std::string bytes = Record("IKEY", "/opt/game/") + Record("KVPR", std::string("\x04\x00name", 6) + "Ann");
  WriteBytes(UserFile("prefs.dat"), bytes);
  TPrefs prefs(false);
  // The payload has 9 bytes: 2 for the count, 4 for the name, which leaves 3 for "Ann".
  EXPECT_STREQ(prefs.GetString(-1, "name", "").CStr(), "Ann");
}

TEST_F(PrefsTest, InstallFileChoosesTheInstall) {
  const std::string file = Record("IKEY", Key("/first/")) + Record("USER", User(0)) +
                           Record("KVPR", Pair("k", "first")) + Record("IKEY", Key("/second/")) +
                           Record("USER", User(0)) + Record("KVPR", Pair("k", "second"));
  WriteBytes(UserFile("prefs.dat"), file);
  const struct {
    const char* install;  // null: no install.txt
    // With no install.txt the configured key matches neither install, an empty file picks the
    // first one, and a key in the file is matched without regard to case.
    const char* want;
  } cases[] = {{nullptr, "-"}, {"", "first"}, {"/SECOND/", "second"}};
  for (const auto& c : cases) {
    RemoveNameEntry("install.txt");
    if (c.install) UseInstallFile(c.install);
    TPrefs prefs(false);
    EXPECT_STREQ(prefs.GetString(-1, "k", "-").CStr(), c.want) << (c.install ? c.install : "(none)");
  }
}

// The legacy XML form: the inner document enciphered as base64 with its checksum.
TEST_F(PrefsTest, LegacyFileIsImportedAndRewritten) {
  const std::string inner =
      "<install zninstallkey=\"/OPT/GAME/\"><u music=\"70\"/><u name=\"Ann\"/></install>"
      "<install zninstallkey=\"/x/\"><u name=\"X\"/></install>";
  int32_t sum = 0;
  {
    uint32_t s = 0;
    // Each byte is widened with its sign, shifted by 0, 8, 16 or 24 bits according to its
    // position, and xored in. A byte such as 0xC3 therefore also flips the bits above its own.
    for (size_t i = 0; i < inner.size(); ++i)
      s ^= static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(inner[i]))) << (8 * (i % 4));
    sum = static_cast<int32_t>(s);
  }
  // Called without a buffer, Encrypt returns the size it needs; the second call fills the buffer
  // and returns 0.
  const int needed = cipher_.Encrypt(inner.data(), int(inner.size()), nullptr, 0, true);
  std::string sealed(static_cast<size_t>(needed), '\0');
  ASSERT_EQ(cipher_.Encrypt(inner.data(), int(inner.size()), sealed.data(), needed, true), 0);
  // Cut at the terminator, or zero bytes would end up inside the XML attribute.
  sealed.resize(sealed.find('\0'));
  const auto legacy = [&](int32_t checksum) {
    return "<><data1 data=\"" + sealed + "\"/><data2 data=\"" + std::to_string(checksum) + "\"/>";
  };

  WriteBytes(UserFile("prefs.dat"), legacy(sum + 1));
  {
    TPrefs prefs(true);
    EXPECT_EQ(prefs.GetUserCount(), 0);
  }
  WriteBytes(UserFile("prefs.dat"), legacy(sum));
  {
    TPrefs prefs(true);
    // The first u element becomes slot -1 and the second user 0, so two elements count as one
    // user.
    EXPECT_EQ(prefs.GetUserCount(), 1);
    EXPECT_STREQ(prefs.GetString(0, "name", "").CStr(), "Ann");
  }
  EXPECT_NE(ReadBytes(UserFile("prefs.dat")).substr(0, 2), "<>");  // written back as records
  TPrefs reread(false);
  EXPECT_STREQ(reread.GetString(-1, "music", "").CStr(), "70");
}

// A legacy file made by another tool (tests/engine/known/known_answers.py): the
// inner text holds bytes above 127, whose checksum takes them as signed.
TEST_F(PrefsTest, LegacyFileWithAKnownChecksum) {
  ASSERT_TRUE(SetCipherKeyDefaults("Vt7qLm2XoRk9", "Q4Z"));
  const std::string sealed =
      "3QgWvrbWusmWB5Dx/joTjWhPtsKdJlfX5qnN+lSNJTO/9oZOIu6Y/ot75k9iG59flPK8Z3VGc87IK+zTuFpUAkgYIJYobJEg6bMzpy4re0c=";
  const auto legacy = [&](const char* checksum) {
    return "<><data1 data=\"" + sealed + "\"/><data2 data=\"" + checksum + "\"/>";
  };
  WriteBytes(UserFile("prefs.dat"), legacy("1690275634"));  // the sum of the bytes taken as unsigned
  {
    TPrefs prefs(false);
    EXPECT_EQ(prefs.GetUserCount(), 0);
  }
  // At shifts 8 and 16 the sign bits of C3 and AB cancel except in bits 16 to 23, which turns
  // 0x64BF8F32 into 0x64408F32, this value.
  WriteBytes(UserFile("prefs.dat"), legacy("1681952562"));
  TPrefs prefs(false);
  EXPECT_EQ(prefs.GetUserCount(), 1);
  EXPECT_STREQ(prefs.GetString(-1, "music", "").CStr(), "70");
  EXPECT_STREQ(prefs.GetString(0, "name", "").CStr(), "Zo\xC3\xAB");
}

TEST_F(PrefsTest, UnkeyedLegacyFileIsPlainXml) {
  SetConfig("encryptionkey", "");
  WriteBytes(UserFile("prefs.dat"), "<><install zninstallkey=\"/opt/game/\"><u lives=\"2\"/></install>");
  TPrefs prefs(false);
  EXPECT_EQ(prefs.GetInt(-1, "lives", 0), 2);
}

// A legacy file with more profiles than the records can number keeps the first
// ones, says how many it dropped, and the saved store reads back whole.
TEST_F(PrefsTest, LegacyImportStopsWhereTheRecordsStop) {
  SetConfig("encryptionkey", "");
  const std::string log = (dir_ / "log").string();
  SetLogFolder(log.c_str());
  std::string slots = "<u music=\"70\"/>";
  // With the unnamed element as slot -1, p1 is user 0 and p1024 is user 1023. Of the 1099 named
  // profiles 1099 - 1024 = 75 are left over.
  for (int i = 1; i <= 1099; ++i) slots += "<u name=\"p" + std::to_string(i) + "\"/>";
  WriteBytes(UserFile("prefs.dat"), "<><install zninstallkey=\"/opt/game/\">" + slots + "</install>");
  {
    TPrefs prefs(true);
    EXPECT_EQ(prefs.GetUserCount(), static_cast<int>(TPrefs::kMaxSlotIndex));
    EXPECT_STREQ(prefs.GetString(1023, "name", "").CStr(), "p1024");
  }
  TPrefs reread(false);
  EXPECT_EQ(reread.GetUserCount(), static_cast<int>(TPrefs::kMaxSlotIndex));
  EXPECT_STREQ(reread.GetString(1023, "name", "").CStr(), "p1024");
  const std::string text = ReadBytes(log + "/logfile.txt");
  SetLogFolder(nullptr);
  EXPECT_NE(text.find("75 profiles past the 1024 kept were dropped"), std::string::npos) << text;
}

}  // namespace
