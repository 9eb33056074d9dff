/*
 * Tests the Blowfish block cipher, the keyed cipher built on it and the Base64 coding of its
 * output. Encrypt and Decrypt share one calling pattern: a call without a buffer, or with one that
 * is too small, returns the size needed and writes nothing, and a call with enough room returns 0
 * and leaves the size in GetLastLength. The key text is first brought to a fixed form with a
 * fallback key and a suffix, which are settings for the whole process, so tests that change them
 * put the defaults back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/crypto/Base64.h"
#include "engine/crypto/TBlowfish.h"
#include "engine/crypto/TCipher.h"

namespace {

TEST(Blowfish, PublishedVectors) {
  const struct {
    uint64_t key, plain, cipher;
  } vectors[] = {
      {0x0000000000000000ull, 0x0000000000000000ull, 0x4EF997456198DD78ull},
      {0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull, 0x51866FD5B85ECB8Aull},
      {0x3000000000000000ull, 0x1000000000000001ull, 0x7D856F9A613063F2ull},
      {0x1111111111111111ull, 0x1111111111111111ull, 0x2466DD878B963C9Dull},
      {0x0123456789ABCDEFull, 0x1111111111111111ull, 0x61F9C3802281B096ull},
      {0xFEDCBA9876543210ull, 0x0123456789ABCDEFull, 0x0ACEAB0FC6A0A28Dull},
  };
  for (const auto& v : vectors) {
    uint8_t key[8];
    // The key goes in with its most significant byte first, and the block is split with its high
    // half on the left, the order in which these vectors are written.
    for (int i = 0; i < 8; ++i) key[i] = static_cast<uint8_t>(v.key >> (56 - 8 * i));
    TBlowfish cipher;
    cipher.SetKey(key, sizeof key);
    uint32_t left = static_cast<uint32_t>(v.plain >> 32), right = static_cast<uint32_t>(v.plain);
    cipher.EncryptBlock(&left, &right);
    EXPECT_EQ((static_cast<uint64_t>(left) << 32) | right, v.cipher) << std::hex << v.key;
    // Both calls work in place, so this deciphers the result just checked and must give back the
    // plain block.
    cipher.DecryptBlock(&left, &right);
    EXPECT_EQ((static_cast<uint64_t>(left) << 32) | right, v.plain) << std::hex << v.key;
  }
}

TEST(Cipher, PaddingSizesAndSizeQueries) {
  TCipher cipher;
  cipher.SetKey("abcdefghijkl");
  const char data[16] = "0123456789abcde";
  // Padding adds 1 to 8 bytes, so a full block grows by another whole one: 7 gives 8, but 8 gives
  // 16. Base64 turns 8 bytes into 12 characters and 16 into 24, and the terminator makes that 13
  // and 25.
  const struct {
    int length;
    bool encode;
    int needed;
  } cases[] = {{0, false, 8}, {0, true, 13}, {7, false, 8}, {8, false, 16}, {9, false, 16}, {8, true, 25}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    EXPECT_EQ(cipher.Encrypt(data, c.length, nullptr, 0, c.encode), c.needed);
    std::vector<char> out(c.needed, '\x7f');
    // One byte too few gives the same answer as asking for the size, so a nonzero result means
    // that nothing was stored.
    EXPECT_EQ(cipher.Encrypt(data, c.length, out.data(), c.needed - 1, c.encode), c.needed);
    EXPECT_EQ(out[0], '\x7f');  // nothing written
    EXPECT_EQ(cipher.Encrypt(data, c.length, out.data(), c.needed, c.encode), 0);
    EXPECT_EQ(cipher.GetLastLength(), c.needed);
    if (c.encode) {
      EXPECT_EQ(out.back(), '\0');
    }
  }
  TCipher unkeyed;
  // Without a key there is no size to report, and -1 keeps this failure apart from a needed size.
  EXPECT_EQ(unkeyed.Encrypt(data, 4, nullptr, 0, false), -1);
}

TEST(Cipher, RoundTripsWithAndWithoutBase64) {
  TCipher cipher;
  cipher.SetKey("player-key");
  // The explicit length keeps the zero byte in the middle and the text after it, which a plain C
  // string would lose.
  const std::string plain("The quick brown fox\0jumps", 25);
  for (bool encode : {false, true}) {
    for (int length : {0, 1, 7, 8, 9, 25}) {
      SCOPED_TRACE(length);
      std::vector<char> sealed(cipher.Encrypt(plain.data(), length, nullptr, 0, encode));
      ASSERT_EQ(cipher.Encrypt(plain.data(), length, sealed.data(), static_cast<int>(sealed.size()), encode),
                0);
      // The encoded size counts the terminator, which is not part of the Base64 text and must not
      // be passed to Decrypt.
      const int sealedLength = encode ? static_cast<int>(sealed.size()) - 1 : static_cast<int>(sealed.size());
      // The exact length is known only from the padding, so even a call that just asks for the
      // size has to decipher the end of the data. For an empty text the needed size is 0, the same
      // value that means success.
      const int needed = cipher.Decrypt(sealed.data(), sealedLength, nullptr, 0, encode);
      EXPECT_EQ(needed, length);
      // The extra byte keeps the buffer pointer from being null when the length is 0.
      std::vector<char> opened(static_cast<size_t>(length) + 1);
      ASSERT_EQ(cipher.Decrypt(sealed.data(), sealedLength, opened.data(), length, encode), 0);
      EXPECT_EQ(cipher.GetLastLength(), length);
      EXPECT_EQ(std::string(opened.data(), static_cast<size_t>(length)),
                plain.substr(0, static_cast<size_t>(length)));
    }
  }
  std::vector<char> text(cipher.Encrypt("cheat-code", 10, nullptr, 0, true));
  cipher.Encrypt("cheat-code", 10, text.data(), static_cast<int>(text.size()), true);
  EXPECT_STREQ(cipher.DecryptText(text.data()).CStr(), "cheat-code");
  EXPECT_EQ(cipher.DecryptText("").Length(), 0);
}

std::string Seal(const TString& key, const std::string& plain) {
  TCipher cipher;
  cipher.SetKey(key);
  std::vector<char> out(cipher.Encrypt(plain.data(), static_cast<int>(plain.size()), nullptr, 0, true));
  cipher.Encrypt(plain.data(), static_cast<int>(plain.size()), out.data(), static_cast<int>(out.size()),
                 true);
  // Reading the buffer as a C string works because encoded output is Base64 text with a
  // terminator.
  return out.data();
}

TEST(Cipher, KeyTextIsCompletedCutAndSuffixed) {
  const std::string fallback = GetCipherFallbackKey().CStr();
  const std::string short5 = "abcde";
  // Five characters are filled up to twelve with the first seven of the fallback key, so both
  // spellings give the same key.
  EXPECT_EQ(Seal(short5.c_str(), "x"), Seal((short5 + fallback.substr(0, 7)).c_str(), "x"));
  // The suffix replaces characters 10 to 12, so a difference there has no effect, while one in the
  // ninth character, as tested below, gives another key.
  EXPECT_EQ(Seal("abcdefghiXYZ", "x"), Seal("abcdefghi123", "x"));
  EXPECT_EQ(Seal("abcdefghijklmnop", "x"), Seal("abcdefghijkl", "x"));
  EXPECT_NE(Seal("abcdefghi", "x"), Seal("abcdefghj", "x"));

  // The fallback key and the suffix are settings; malformed values are refused.
  const std::string before = Seal("abc", "x");
  EXPECT_FALSE(SetCipherKeyDefaults("short", "Q4Z"));
  EXPECT_FALSE(SetCipherKeyDefaults(fallback.c_str(), "q4z"));
  // A refused call must leave both settings as they were, even if only one of the two values was
  // malformed.
  EXPECT_EQ(Seal("abc", "x"), before);
  ASSERT_TRUE(SetCipherKeyDefaults("AAAAAAAAAAAA", "B7B"));
  EXPECT_NE(Seal("abc", "x"), before);
  ASSERT_TRUE(SetCipherKeyDefaults(kDefaultCipherFallbackKey, kDefaultCipherKeySuffix));
  EXPECT_EQ(Seal("abc", "x"), before);
}

// Sealed texts made by another Blowfish (Python's cryptography package on
// OpenSSL, tests/engine/known/known_answers.py) from the key bytes that the key
// rule gives: the text completed or cut to 12 characters, the suffix over its
// last three, base64-decoded into 9 bytes.
TEST(Cipher, SealsWhatAnIndependentBlowfishSeals) {
  // Fixes both settings, since the expected texts below hold only for this fallback key and
  // suffix.
  ASSERT_TRUE(SetCipherKeyDefaults("Vt7qLm2XoRk9", "Q4Z"));
  const struct {
    const char* key;
    std::string plain;
    const char* sealed;
  } cases[] = {
      {"Qm9yZWFsaXM=", "Hello, marble!", "jfqcptcOpYqfLiETXjJGQQ=="},
      {"k", "12345678", "LtiBMHYVjEdULApXZGeZlw=="},  // completed with the fallback key; a whole block of padding
      {"", "", "JLjjvmE6V5o="},
      {"AbCdEfGhIjKlMnOp", std::string("\x00\xff\x80 seven\x01", 10), "AwNE1dP+7wYmiACtCn9+bg=="},  // cut to 12
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(Seal(c.key, c.plain), c.sealed);
    TCipher cipher;
    cipher.SetKey(c.key);
    // The buffer is larger than needed, which is allowed; the real length then comes from
    // GetLastLength.
    std::vector<char> opened(c.plain.size() + 8);
    const int length = static_cast<int>(std::strlen(c.sealed));
    ASSERT_EQ(cipher.Decrypt(c.sealed, length, opened.data(), static_cast<int>(opened.size()), true), 0);
    EXPECT_EQ(std::string(opened.data(), static_cast<size_t>(cipher.GetLastLength())), c.plain);
  }
  ASSERT_TRUE(SetCipherKeyDefaults(kDefaultCipherFallbackKey, kDefaultCipherKeySuffix));
}

// Damaged input deciphers into exactly the size it announces, and never past
// a buffer of that size (ASan sees any overrun of the heap block).
TEST(Cipher, DamagedInputNeverOverruns) {
  TCipher cipher;
  cipher.SetKey("k");
  const struct {
    std::string bytes;
    bool decode;
  } cases[] = {
      {"not a multiple of eight!!", false},  // 25 bytes
      {std::string("\xff\xff\xff\xff\xff\xff\xff\x81", 8), false},
      {"%%%%", true},
      {"QUJD", true},
      {"QUJDREVGR0hJSktMTU5PUA", true},  // no padding characters
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    const int length = static_cast<int>(c.bytes.size());
    const int needed = cipher.Decrypt(c.bytes.data(), length, nullptr, 0, c.decode);
    // The announced size is bounded on both sides: damaged padding may neither make it negative
    // nor let it exceed the input length.
    ASSERT_GE(needed, 0);
    ASSERT_LE(needed, length);
    // One more byte than announced holds a marker, so a write just past the end shows up even
    // without ASan.
    std::unique_ptr<char[]> out(new char[static_cast<size_t>(needed) + 1]);
    out[static_cast<size_t>(needed)] = '#';
    // With a needed size of 0 the call with one byte less would pass a length of -1.
    if (needed > 0) {
      EXPECT_EQ(cipher.Decrypt(c.bytes.data(), length, out.get(), needed - 1, c.decode), needed);
      EXPECT_EQ(cipher.Decrypt(c.bytes.data(), length, out.get(), needed, c.decode), 0);
      EXPECT_EQ(cipher.GetLastLength(), needed);
    }
    EXPECT_EQ(out[static_cast<size_t>(needed)], '#');
  }
}

// A length whose padded size would wrap is refused before anything is read.
TEST(Blowfish, LengthsThatCannotBePaddedAreRefused) {
  TBlowfish bf;
  const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Rounding SIZE_MAX - 7 up to the next block adds 8 and wraps to 0, so the check has to come
  // before that sum. The last value is the first one beyond the limit.
  for (size_t length : {SIZE_MAX, SIZE_MAX - 7, size_t(TBlowfish::kMaxLength) + 1}) {
    EXPECT_TRUE(bf.EncryptPadded(bytes, length).empty()) << length;
    EXPECT_EQ(bf.GetLastLength(), 0);
    EXPECT_TRUE(bf.DecryptUnpadded(bytes, length).empty()) << length;
  }
  // An ordinary length still works after the refusals, with a whole block of padding added.
  EXPECT_EQ(bf.EncryptPadded(bytes, 8).size(), 16u);
}

TEST(Base64, StandardVectorsAndShortGroups) {
  const struct {
    const char* plain;
    const char* text;
  } vectors[] = {{"", ""},
                 {"f", "Zg=="},
                 {"fo", "Zm8="},
                 {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="},
                 {"fooba", "Zm9vYmE="},
                 {"foobar", "Zm9vYmFy"}};
  for (const auto& v : vectors) {
    const size_t n = std::strlen(v.plain);
    // The encoded size leaves no room for a terminator, unlike the cipher's encoded output: one
    // byte gives exactly 4 characters.
    std::string text(Base64EncodedSize(n), '?');
    EXPECT_EQ(Base64Encode(text.data(), v.plain, n), text.size());
    EXPECT_EQ(text, v.text);
    // The decoded size is an upper bound that ignores padding: "Zg==" announces 3 bytes but yields
    // 1, so the string is cut to the count that Base64Decode returns.
    std::string back(Base64DecodedSize(text.size()), '?');
    back.resize(Base64Decode(back.data(), text.data(), text.size()));
    EXPECT_EQ(back, v.plain);
  }
  // Six characters are completed to eight with "=" before decoding.
  EXPECT_EQ(Base64DecodedSize(6), 6u);
  // Room for 6 bytes is needed, since eight characters may hold that many, though only 4 are real
  // here.
  char out[6];
  EXPECT_EQ(Base64Decode(out, "Zm9vYg", 6), 4u);
  EXPECT_EQ(std::string(out, 4), "foob");
}

}  // namespace
