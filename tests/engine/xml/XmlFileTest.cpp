#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/xml/TXmlNode.h"
#include "engine/xml/XmlDump.h"

namespace {

// A file and the same bytes held in memory give the same tree: carriage
// returns are blanks or bytes of a value either way, and stepping back over a
// byte never lands on a dropped one.
TEST(XmlFile, ReadsTheBytesThatMemoryHolds) {
  const struct {
    std::string input;
    const char* tree;
  } cases[] = {
      {"<a/\r>", "a/"},
      {"<a k=\"\xc3\r\xa9\"/>", "a[k=\"\xc3\r\xa9\"]"},
      {"<r>\r\n<k v=\"1\r\n2\"/>\r\n</r>\r\n", "r{k[v=\"1\r\n2\"]}"},
  };
  const std::string path =
      (std::filesystem::temp_directory_path() / ("vantorel-xml-file-" + std::to_string(getpid()))).string();
  for (const auto& c : cases) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.input;
    TXmlNode fromFile, fromMemory;
    fromFile.LoadFile(TString(("::" + path).c_str()));
    fromMemory.LoadString(c.input.data(), c.input.size());
    EXPECT_EQ(DumpXml(fromFile), c.tree);
    EXPECT_EQ(DumpXml(fromMemory), c.tree);
  }
  std::remove(path.c_str());
}

}  // namespace
