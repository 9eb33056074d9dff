/*
 * Seals secrets and opens them again, as raw bytes and as printable text, and checks that whatever
 * was not sealed under the current key is refused. The key sits in a file below a folder set for
 * the whole process, so the fixture points that folder at a temporary place before a test runs.
 * Tests then switch the folder to play another user or a broken key.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/sys/SecretBox.h"

namespace fs = std::filesystem;
using sys::ProtectSecret;
using sys::UnprotectSecret;

class SecretBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("secretbox-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    sys::SetSecretKeyFolder((dir_ / "user").string());
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(SecretBoxTest, RoundTripMakesPrivateKeyFile) {
  std::string sealed, plain;
  // The explicit length 5 keeps the zero byte and the two letters behind it; built from the bare
  // literal, the string would end at "pa".
  ASSERT_TRUE(ProtectSecret(std::string("pa\0ss", 5), &sealed));
  EXPECT_EQ(sealed.find("pa"), std::string::npos);
  ASSERT_TRUE(UnprotectSecret(sealed, &plain));
  EXPECT_EQ(plain, std::string("pa\0ss", 5));

  struct stat st {};
  ASSERT_EQ(stat(sys::SecretKeyPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // Two seals of the same text differ (fresh nonce) and both open.
  std::string again;
  ASSERT_TRUE(ProtectSecret("pa", &again));
  ASSERT_TRUE(ProtectSecret("pa", &sealed));
  EXPECT_NE(again, sealed);
  for (const std::string& seal : {again, sealed}) {
    std::string opened;
    ASSERT_TRUE(UnprotectSecret(seal, &opened));
    EXPECT_EQ(opened, "pa");
  }
}

TEST_F(SecretBoxTest, ForeignDamagedOrPlainValuesDoNotOpen) {
  std::string sealed, plain = "untouched";
  ASSERT_TRUE(ProtectSecret("secret", &sealed));

  std::string flipped = sealed;
  flipped.back() ^= 1;
  // Empty, never sealed, cut short, and one bit changed in the last byte: each must fail and leave
  // the output string as it was.
  for (const std::string& bad : {std::string(), std::string("secret"), sealed.substr(0, 20), flipped}) {
    EXPECT_FALSE(UnprotectSecret(bad, &plain));
    EXPECT_EQ(plain, "untouched");
  }

  // Another user's key (another folder) cannot open it.
  sys::SetSecretKeyFolder((dir_ / "other").string());
  EXPECT_FALSE(UnprotectSecret(sealed, &plain));
  sys::SetSecretKeyFolder((dir_ / "user").string());
  EXPECT_TRUE(UnprotectSecret(sealed, &plain));
  EXPECT_EQ(plain, "secret");
}

TEST_F(SecretBoxTest, DamagedKeyFileIsNeitherUsedNorReplaced) {
  fs::create_directories(dir_ / "bad");
  sys::SetSecretKeyFolder((dir_ / "bad").string());
  // The temporary stream closes at the end of this statement, so the 5 bytes are on disk before
  // the key is read.
  std::ofstream(sys::SecretKeyPath()) << "short";
  std::string sealed;
  EXPECT_FALSE(ProtectSecret("x", &sealed));
  EXPECT_EQ(fs::file_size(sys::SecretKeyPath()), 5u);
}

TEST_F(SecretBoxTest, TextFormRoundTripsAndRejectsPlainText) {
  std::string text, plain;
  ASSERT_TRUE(sys::ProtectSecretText("hunter2", &text));
  EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
            std::string::npos);
  ASSERT_TRUE(sys::UnprotectSecretText(text, &plain));
  EXPECT_EQ(plain, "hunter2");
  for (const char* bad : {"hunter2", "", "aGVsbG8=", "!!!"}) EXPECT_FALSE(sys::UnprotectSecretText(bad, &plain)) << bad;
}
