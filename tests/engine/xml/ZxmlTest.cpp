/*
 * Checks packed XML from the buffer format up to loading files. A settings text is packed, its
 * header and unpacked bytes are compared, and its tree must equal that of the plain text. Buffers
 * with a damaged header or stream must then be refused by ZxmlUnpack and give an empty tree
 * through LoadString. The last test repeats the comparison through files on disk.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/files/FileFixture.h"
#include "engine/files/TFile.h"
#include "engine/xml/TXmlNode.h"
#include "engine/xml/XmlDump.h"
#include "engine/xml/Zxml.h"

namespace {

// A settings file of the usual shape, 255 bytes long.
std::string SettingsText() {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<root>\r\n <settings>\r\n  <game>vantorel</game>\r\n"
      "  <gameversion>1.0</gameversion>\r\n  <serverversion>2</serverversion>\r\n  <locale>en</locale>\r\n"
      "  <hiscorelocal>1</hiscorelocal>\r\n </settings>\r\n</root>\r\n";
  // The text above has 236 bytes, so 19 blanks go in before the final line break. It must stay
  // within 255 bytes, or the unsigned subtraction wraps.
  text.insert(text.size() - 2, std::string(255 - text.size(), ' '));
  return text;
}

// Takes plain and packed bytes alike, as LoadString tells them apart itself.
std::string Dump(const char* data, size_t size) {
  TXmlNode root;
  root.LoadString(data, size);
  return DumpXml(root);
}

TEST(Zxml, PackedTextParsesLikeThePlainText) {
  const std::string plain = SettingsText();
  ASSERT_EQ(plain.size(), 255u);
  const std::string packed = ZxmlPack(plain);
  ASSERT_TRUE(IsZxml(packed.data(), packed.size()));
  // The header is 12 bytes: the magic, then the packed size at 4 and the plain size at 8, both
  // little-endian. Two bytes of the packed size are enough for a text this short.
  EXPECT_EQ(packed.size(), 12 + (static_cast<uint8_t>(packed[4]) | static_cast<uint8_t>(packed[5]) << 8));
  EXPECT_EQ(static_cast<uint8_t>(packed[8]), 255);

  std::string unpacked;
  ASSERT_TRUE(ZxmlUnpack(packed.data(), packed.size(), &unpacked));
  EXPECT_EQ(unpacked, plain);
  const std::string tree = Dump(plain.data(), plain.size());
  EXPECT_EQ(tree,
            "?xml[version=\"1.0\" encoding=\"UTF-8\"] root{settings{game(vantorel) gameversion(1.0) "
            "serverversion(2) locale(en) hiscorelocal(1)}}");
  EXPECT_EQ(Dump(packed.data(), packed.size()), tree);
}

TEST(Zxml, DamagedBuffersAreRefusedBeforeAllocating) {
  const std::string good = ZxmlPack("<a>some text to pack, some text to pack</a>");
  // Rewrites only the two sizes and keeps the valid stream, so a refusal is due to the header
  // alone.
  auto withSizes = [&](uint32_t packedSize, uint32_t plainSize) {
    std::string s = good;
    for (int i = 0; i < 4; ++i) {
      s[4 + i] = static_cast<char>(packedSize >> (8 * i));
      s[8 + i] = static_cast<char>(plainSize >> (8 * i));
    }
    return s;
  };
  const uint32_t packedSize = static_cast<uint32_t>(good.size() - 12);
  std::string corrupt = good;
  // Offset 14 is the third byte of the stream; the XOR with a nonzero value is sure to change it.
  corrupt[14] = static_cast<char>(corrupt[14] ^ 0x55);
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"header cut", good.substr(0, 10)},
      {"stream cut", good.substr(0, good.size() - 5)},
      {"packed size past the data", withSizes(packedSize + 1, 43)},
      {"huge plain size", withSizes(packedSize, 0xFFFFFFF0u)},
      {"plain size beyond what deflate can give", withSizes(packedSize, 1u << 20)},
      {"plain size too small", withSizes(packedSize, 10)},
      {"plain size too large", withSizes(packedSize, 100)},
      {"corrupt stream", corrupt},
  };
  std::string plain;
  // The undamaged buffer must unpack first, otherwise the refusals below would prove nothing.
  ASSERT_TRUE(ZxmlUnpack(good.data(), good.size(), &plain));
  ASSERT_EQ(plain.size(), 43u);
  for (const auto& c : cases) {
    EXPECT_FALSE(ZxmlUnpack(c.bytes.data(), c.bytes.size(), &plain)) << c.what;
    // A refused buffer must not be parsed as plain text either.
    EXPECT_EQ(Dump(c.bytes.data(), c.bytes.size()), "") << c.what;
  }
}

TEST_F(FileFixture, LoadFileReadsPlainAndPackedFiles) {
  const std::string plain = SettingsText();
  WriteFile("assets/plain.xml", plain);
  WriteFile("assets/packed.xml", ZxmlPack(plain));
  // Comes after both files are written, since plain.xml is then opened without its directory; the
  // "::" name spells out the path.
  BuildNameMap();
  TXmlNode fromPlain, fromPacked, missing;
  fromPlain.LoadFile("plain.xml");
  fromPacked.LoadFile("::assets/packed.xml");
  missing.LoadFile("nothing.xml");
  EXPECT_EQ(DumpXml(fromPacked), DumpXml(fromPlain));
  // Two empty trees would also compare equal, so this shows that content was loaded.
  EXPECT_NE(fromPlain.FindChild("root"), nullptr);
  EXPECT_EQ(missing.GetChildCount(), 0u);
}

}  // namespace
