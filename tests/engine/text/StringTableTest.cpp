/*
 * Feeds workbook text to the string table and checks how labels are found, placeholders filled and
 * files loaded. SetUp builds one workbook in memory and loads it, so each test starts from the
 * same rows. Lookups go through Get, or through Lookup where the number of arguments matters. A
 * missing label, or a placeholder that cannot be filled, turns the whole result into "#####", not
 * just the part that failed.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/files/FileFixture.h"
#include "engine/files/TFile.h"
#include "engine/text/TStringTable.h"
#include "engine/xml/Zxml.h"

namespace {

// Label and text go in unescaped, so a caller can pass XML entities and test how they are decoded.
std::string Row(const std::string& label, const std::string& text) {
  return "<Row ss:Height=\"12\">\n <Cell><Data ss:Type=\"String\">" + label +
         "</Data></Cell>\n <Cell><Data ss:Type=\"String\">" + text + "</Data></Cell>\n</Row>\n";
}

// Rows keep the order of the list, which matters for a label that occurs twice.
std::string Workbook(const std::vector<std::pair<std::string, std::string>>& rows) {
  std::string out = "<?xml version=\"1.0\"?>\n<Workbook><Worksheet ss:Name=\"Texts\"><Table>\n";
  for (const auto& [label, text] : rows) out += Row(label, text);
  return out + "</Table></Worksheet></Workbook>\n";
}

class StringTableTest : public FileFixture {
 protected:
  void SetUp() override {
    FileFixture::SetUp();
    mFile = Workbook({
        {"level", "Level %1% of %2%"},
        {"percent", "100%%"},
        {"title", "The Marble City"},
        {"other", "Go to %1%!"},
        {"nested", "See %other% then %title%"},
        {"sixth", "%6%"},
        {"zeroth", "[%0%]"},
        {"huge", "[%99999999999999999999%]"},
        {"padded", "[%002%]"},
        {"unknownref", "%nolabel%"},
        {"amp", "Salt &amp; Stone &#233;"},
        {"dup", "first"},
        {"FLASH_b", "fb"},
        {"FLASH_a", "fa"},
        {"flash_lower", "no"},
        {"dup", "second"},
    });
    // These rows come after the closing Workbook tag and lack the type attribute, yet "lonely"
    // must be found. It has no text cell and yields an empty string, which differs from the
    // "#####" of a missing label.
    mFile += "<Row><Cell><Data>lonely</Data></Cell></Row><Row><Cell>no data</Cell></Row>";
    // Only a pointer and a size are passed on; mFile is a member, so the bytes outlive this
    // function.
    RegisterMemoryFile("strings.xml", mFile.data(), mFile.size());
    ASSERT_TRUE(mTable.Load("strings.xml"));
  }

  std::string Get(const char* label, const char* a1 = "", const char* a2 = "") {
    return mTable.GetString(label, a1, a2).CStr();
  }

  std::string mFile;
  TStringTable mTable;
};

// Arguments are expanded too: "%%" becomes "%" and "%title%" the text of that label. Text brought
// in by a reference is not filled again, so "nested" keeps the "%1%" of "other". An unclosed
// "%bad" fails the whole string. Of two rows with one label the later wins, and &#233; becomes the
// single byte E9.
TEST_F(StringTableTest, FillsPlaceholdersAndReferences) {
  const struct {
    const char* label;
    const char* arg1;
    const char* arg2;
    const char* expected;
  } cases[] = {
      {"level", "3", "10", "Level 3 of 10"},
      {"level", "%%", "%title%", "Level % of The Marble City"},
      {"level", "%nolabel%", "", "#####"},
      {"level", "%bad", "", "#####"},
      {"percent", "", "", "100%"},
      {"nested", "", "", "See Go to %1%! then The Marble City"},
      {"sixth", "", "", "#####"},
      {"unknownref", "", "", "#####"},
      {"amp", "", "", "Salt & Stone \xE9"},
      {"dup", "", "", "second"},
      {"lonely", "", "", ""},
      {"missing", "", "", "#####"},
  };
  for (const auto& c : cases) EXPECT_EQ(Get(c.label, c.arg1, c.arg2), c.expected) << c.label << " " << c.arg1;

  // %0% names no argument: with the arguments one slot into an array it must
  // not read the slot before them. A number too long for any argument fails
  // the same way, and leading zeros still name their argument.
  const TString withBefore[] = {"before", "a", "b"};
  EXPECT_STREQ(mTable.Lookup("zeroth", 2, withBefore + 1).CStr(), "#####");
  EXPECT_STREQ(mTable.Lookup("huge", 2, withBefore + 1).CStr(), "#####");
  EXPECT_STREQ(mTable.Lookup("padded", 2, withBefore + 1).CStr(), "[b]");
  EXPECT_EQ(Get("zeroth", "a", "b"), "#####");

  // The count passed in, not the size of the array, decides which arguments a placeholder may
  // name.
  const TString three[] = {"a", "b", "c"};
  EXPECT_STREQ(mTable.Lookup("level", 1, three).CStr(), "#####");  // %2% beyond the count
  EXPECT_STREQ(mTable.Lookup("level", 2, three).CStr(), "Level a of b");
}

TEST_F(StringTableTest, MissingLabelIsLoggedOnce) {
  SetLogFolder(Path("log").c_str());
  EXPECT_EQ(Get("nowhere"), "#####");
  // The log folder is a global setting, so it is taken back before the file is read and the test
  // ends.
  SetLogFolder(nullptr);
  std::ifstream in(Path("log/logfile.txt"));
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(log.find(" ##### : Missing string for label 'nowhere'"), std::string::npos) << log;
  // First and last match are the same, so the label was written once. The check above is needed
  // with it, as both searches would also agree on finding nothing.
  EXPECT_EQ(log.find("nowhere"), log.rfind("nowhere"));
}

TEST_F(StringTableTest, FlashKeysLoadingAndReloading) {
  std::vector<TString> keys;
  // Keys come back sorted, although the row for FLASH_b stands first. The prefix is
  // case-sensitive, which leaves out "flash_lower".
  mTable.GetFlashKeys(keys);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_STREQ(keys[0].CStr(), "FLASH_a");
  EXPECT_STREQ(keys[1].CStr(), "FLASH_b");

  // A packed file adds to the table; a missing one leaves it alone.
  const std::string packed = ZxmlPack(Workbook({{"title", "Packed City"}, {"extra", "x"}}));
  WriteFile("user/strings_de.xml", packed);
  EXPECT_TRUE(mTable.Load("user:strings_de.xml"));
  EXPECT_EQ(Get("title"), "Packed City");
  EXPECT_EQ(Get("level", "1", "2"), "Level 1 of 2");
  EXPECT_FALSE(mTable.Load("user:nothing.xml"));
  EXPECT_EQ(Get("extra"), "x");

  // Unlike Load, Reload drops the old rows: success leaves just the file's two labels, and failure
  // leaves an empty table.
  EXPECT_TRUE(mTable.Reload("user:strings_de.xml"));
  EXPECT_EQ(mTable.GetCount(), 2u);
  EXPECT_FALSE(mTable.Reload("user:nothing.xml"));
  EXPECT_EQ(mTable.GetCount(), 0u);
}

}  // namespace
