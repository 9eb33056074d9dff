/*
 * Checks the process-wide settings and the values derived from them: flags read as numbers, cheat
 * mode, string table names, the cipher's key defaults and the computer id. Since the tests share
 * one store, the fixture clears it and removes the replaced decipher function after each test.
 * Several checks depend on order, because a derived value is worked out only when a certain
 * setting or call triggers it.
 */
#include <gtest/gtest.h>

#include "engine/crypto/TCipher.h"
#include "engine/services/Settings.h"

namespace {

class SettingsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ClearSettings();
    SetCheatDecipher({});
  }
};

TEST_F(SettingsTest, GetConfigOfAnUnknownNameInsertsNothing) {
  EXPECT_TRUE(GetConfig("never").IsEmpty());
  // Asked after the read above, so a GetConfig that created an empty entry for an unknown name
  // would be caught here.
  EXPECT_FALSE(HasConfig("never"));
  EXPECT_FALSE(IsEnabled("never"));
  SetConfig("Game", "x");
  EXPECT_TRUE(GetConfig("game").IsEmpty());  // names are case-sensitive
}

TEST_F(SettingsTest, IsEnabledReadsADecimalInteger) {
  const struct { const char* value; bool enabled; } cases[] = {
      {"1", true}, {"2", true}, {"-1", true}, {"0", false}, {"", false}, {"abc", false}, {"0x1", false},
  };
  // Any nonzero number enables, -1 included. Text without leading digits counts as 0, and so does
  // "0x1", where decimal reading stops at the x.
  for (const auto& c : cases) {
    SetConfig("flag", c.value);
    EXPECT_EQ(IsEnabled("flag"), c.enabled) << '"' << c.value << '"';
  }
}

TEST_F(SettingsTest, EncryptionKeyReevaluatesCheatMode) {
  // A stand-in cipher: the code deciphers to itself with key "k1" and to garbage otherwise.
  SetCheatDecipher([](const TString& code, const TString& key) { return key == "k1" ? code : TString("x"); });
  SetConfig("computerid", "ABC");
  SetConfig("encryptionkey", "k1");
  EXPECT_FALSE(HasConfig("cheatmode"));  // no cheat code: no cheat mode at all
  SetConfig("cheatcode", "ABC");
  // The key is set again although it has not changed, since setting it is what works out cheat
  // mode. With "k1" the code deciphers to "ABC", the computer id, and gives "1"; with "k2" it
  // becomes "x" and gives "0".
  SetConfig("encryptionkey", "k1");
  EXPECT_EQ(GetConfig("cheatmode"), "1");
  SetConfig("encryptionkey", "k2");
  EXPECT_EQ(GetConfig("cheatmode"), "0");
  SetCheatDecipher({});
  // Without a decipher function even the right key must yield "0", so the earlier "1" cannot come
  // back.
  SetConfig("encryptionkey", "k1");
  EXPECT_EQ(GetConfig("cheatmode"), "0");
}

TEST_F(SettingsTest, StringTableFileNames) {
  const struct { const char* name; bool loaded; } cases[] = {
      {"strings_de.xml", true}, {"strings.xml", true},       {"string.xml.bak", true}, {"Strings.xml", false},
      {"mystrings.xml", false}, {"string.txt", false},      {"sub/strings.xml", false},
  };
  // The match is case-sensitive and starts at the first character, so "mystrings.xml" and
  // "sub/strings.xml" fail. The ".xml" need not come last, as "string.xml.bak" shows.
  for (const auto& c : cases) EXPECT_EQ(IsStringTableFileName(c.name), c.loaded) << c.name;
}

// The settings feed the cipher's key defaults; what is not set stays, a value
// of the wrong form is refused.
TEST_F(SettingsTest, CipherKeyDefaultsComeFromTheSettings) {
  const struct {
    const char* fallback;  // null: not set
    const char* suffix;
    const char* wantFallback;
    const char* wantSuffix;
  } cases[] = {
      {"AAAAAAAAAAAA", "B7B", "AAAAAAAAAAAA", "B7B"},
      {nullptr, "C8C", kDefaultCipherFallbackKey, "C8C"},
      {"BBBBBBBBBBBB", nullptr, "BBBBBBBBBBBB", kDefaultCipherKeySuffix},
      {"short", "D9D", kDefaultCipherFallbackKey, kDefaultCipherKeySuffix},
      {nullptr, nullptr, kDefaultCipherFallbackKey, kDefaultCipherKeySuffix},
  };
  for (const auto& c : cases) {
    ClearSettings();
    // Puts the defaults back before each case, so that a key left by the previous one cannot pass
    // for the result. In the "short" case the valid suffix "D9D" is not taken either: the two
    // values are accepted or refused together.
    ASSERT_TRUE(SetCipherKeyDefaults(kDefaultCipherFallbackKey, kDefaultCipherKeySuffix));
    if (c.fallback) SetConfig("cipherfallbackkey", c.fallback);
    if (c.suffix) SetConfig("cipherkeysuffix", c.suffix);
    ApplyCipherKeySettings();
    EXPECT_STREQ(GetCipherFallbackKey().CStr(), c.wantFallback) << (c.fallback ? c.fallback : "-");
    EXPECT_STREQ(GetCipherKeySuffix().CStr(), c.wantSuffix) << (c.suffix ? c.suffix : "-");
  }
  SetCipherKeyDefaults(kDefaultCipherFallbackKey, kDefaultCipherKeySuffix);
}

TEST_F(SettingsTest, ComputerIdDependsOnlyOnTheAddress) {
  const uint8_t a[8] = {0x00, 0x1b, 0x21, 0x3c, 0x4d, 0x5e, 0, 0};
  // Differs from a in the sixth byte only, 0x5f against 0x5e, so the id must depend on the last
  // byte of the address too.
  uint8_t b[8] = {0x00, 0x1b, 0x21, 0x3c, 0x4d, 0x5f, 0, 0};
  const TString id = MakeComputerId(a);
  EXPECT_EQ(id.Length(), 16);
  EXPECT_EQ(id, MakeComputerId(a));
  EXPECT_NE(id, MakeComputerId(b));
  // The cast matters because isalnum is undefined for negative values, which a plain char can
  // hold.
  for (int i = 0; i < id.Length(); ++i) EXPECT_TRUE(isalnum(static_cast<unsigned char>(id[i])));
  EXPECT_EQ(GetComputerId().Length(), 16);
}

}  // namespace
