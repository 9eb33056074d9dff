/*
 * Checks the XML parser, the writer and the byte escaping against fixed expected results. Parser
 * cases go through Parse, which loads a text and turns the tree into one line with DumpXml, so a
 * whole tree is compared as a string. The writer is checked by its exact layout and by writing,
 * reading and writing again. Escaping is checked over all byte values except zero, in both
 * directions.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/xml/TXmlNode.h"
#include "engine/xml/XmlDump.h"
#include "engine/xml/XmlEscape.h"

namespace {

// The loaded node is a container above the parsed elements and is not in the picture itself, so
// "<a k=1/><b/>" gives two siblings, "a[k=1] b".
std::string Parse(const std::string& text) {
  TXmlNode root;
  root.LoadString(text.data(), text.size());
  return DumpXml(root);
}

// The rows fix how malformed input is read: a wrong closing tag still closes the element, open
// elements are kept at the end of the text, and a stray closing tag at the top ends the parse.
// Single quotes do not quote, so j='z' is an unquoted value of three characters. Decimal
// references keep their low byte: 321 - 256 = 65 gives A, while 0 and 256 would give a zero byte
// and stay as written.
TEST(XmlParse, BuildsTolerantTrees) {
  const struct {
    const char* input;
    const char* tree;
  } cases[] = {
      {"<a/>", "a"},
      {"<a></a>", "a"},
      {"<a>x</b>", "a(x)"},
      {"<a>  one \n  two  </a>", "a(one two)"},
      {"<a>one<b/>two</a>", "a(one two){b}"},
      {"<a>say \"hi\"</a>", "a(say hi)"},
      {"<a k=v>", "a[k=v]"},
      {"<a k=\"x y\" j='z'/>", "a[k=\"x y\" j='z']"},
      {"<a k=\"\">", "a[k=\"\"]"},
      {"<a k=\">\" l=\"<b>\">t</a>", "a[k=\">\" l=\"<b>\"](t)"},
      {"<a k=1/><b/>", "a[k=1] b"},
      {"<a>&lt;b&gt;</a>", "a(<b>)"},
      {"<a>&#65;&amp;&quot;&apos;</a>", "a(A&\"')"},
      {"<a>&foo; &#x41; &#0; &#256; &#321;</a>", "a(&foo; &#x41; &#0; &#256; A)"},
      {"<a>&#65 x;</a>", "a(&#65 x;)"},
      {"<a>\xC3\xA9t\xC3\xA9</a>", "a(\xC3\xA9t\xC3\xA9)"},
      // A stray lead byte takes no quote or tag after it along.
      {"<a k=\"x\xFF\" j=\"y\"/>", "a[k=\"x\xFF\" j=\"y\"]"},
      {"<a k=\"\xF0\"/><b/>", "a[k=\"\xF0\"] b"},
      {"<a>\xE2</a><b/>", "a(\xE2) b"},
      {"<?xml version=\"1.0\"?>\n<root><x>1</x></root>", "?xml[version=\"1.0\"] root{x(1)}"},
      {"<!DOCTYPE html><!-- a note --><r/>", "!DOCTYPE !-- r"},
      {"<a><b>deep", "a{b(deep)}"},
      {"<a b=\"never closed", "a[b=\"never closed\"]"},
      {"<a", "a"},
      {"</stray><a/>", ""},
      {"plain text only", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Parse(c.input), c.tree) << c.input;
}

// No tag is closed, so each of the 100000 would open one level more if nothing stopped it.
TEST(XmlParse, DeepNestingStopsAtTheLimit) {
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  TXmlNode root;
  root.LoadString(deep.data(), deep.size());
  int depth = 0;
  TXmlNode* node = &root;
  // Counts in a loop, since DumpXml would recurse once for each level.
  while (TXmlNode* child = node->FindChild("a")) {
    node = child;
    ++depth;
  }
  // The lower bound keeps a parser that gives up early from passing.
  EXPECT_GT(depth, 100);
  EXPECT_LE(depth, kXmlMaxDepth + 1);
}

TEST(XmlWrite, WritesTheDocumentedLayoutAndReadsItBack) {
  TXmlNode score("score");
  score.SetAttribute("name", "t1");
  score.AddChild("row")->SetAttribute("rank", 1);
  // Each attribute stands on its own line, one level deeper than its tag, and an element without
  // content still gets a closing tag.
  EXPECT_STREQ(score.ToString().CStr(),
               "<score\n    name=\"t1\">\n    <row\n        rank=\"1\">\n    </row>\n</score>\n");

  TXmlNode doc("doc");
  doc.SetAttribute("title", "a <b> & \"c\"");
  doc.SetAttribute("title", "x & y\n\xC3\xA9");  // replaces, stays quoted
  doc.AddAttribute("bare", "v", false);
  doc.AppendText("line one", 8);
  doc.AddChild("empty");
  // Seven bytes: 0xFF, 0x01, the blank and "tail". Neither of the first two is plain text, so they
  // survive only if escaping and reading back agree.
  doc.AddChild("item")->AppendText("\xFF\x01 tail", 7);
  const TString written = doc.ToString();

  TXmlNode reread;
  reread.LoadString(written.CStr());
  ASSERT_EQ(reread.GetChildCount(), 1u);
  TXmlNode* again = reread.FindChild("doc");
  ASSERT_NE(again, nullptr);
  // The second writing must match the first byte for byte, so indentation added by the writer must
  // not turn into text.
  EXPECT_STREQ(again->ToString().CStr(), written.CStr());
  TString value;
  again->GetAttribute(value, "title");
  EXPECT_STREQ(value.CStr(), "x & y\n\xC3\xA9");
  // Starts as true so that the false below can only come from the call.
  bool quoted = true;
  again->GetAttribute(value, "bare", &quoted);
  EXPECT_FALSE(quoted);
  // value still holds "v" here; a missing attribute has to empty it.
  again->GetAttribute(value, "missing", &quoted);
  EXPECT_EQ(value.Length(), 0);
  EXPECT_STREQ(again->FindChild("item")->GetText().CStr(), "\xFF\x01 tail");
}

TEST(XmlEscape, EscapesAndRestoresEveryByte) {
  EXPECT_STREQ(XmlEscape("\n").CStr(), "&#10;");
  EXPECT_STREQ(XmlEscape("\xC3").CStr(), "&#195;");
  EXPECT_STREQ(XmlEscape("a&b<>\"'").CStr(), "a&amp;b&lt;&gt;&quot;&apos;");
  EXPECT_STREQ(XmlEscape("\xC3\xA9").CStr(), "&#195;&#169;");

  // Starts at 1 because the text is passed as a C string, which a zero byte would end.
  std::string all;
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  // Written out from the rule, not from the code: a reference for every byte
  // below 32 or above 127, the five named ones, the rest (127 included) as is.
  const std::string expected =
      "&#1;&#2;&#3;&#4;&#5;&#6;&#7;&#8;&#9;&#10;&#11;&#12;&#13;&#14;&#15;&#16;&#17;&#18;&#19;&#20;&#21;"
      "&#22;&#23;&#24;&#25;&#26;&#27;&#28;&#29;&#30;&#31; !&quot;#$%&amp;&apos;()*+,-./0123456789:;&lt;"
      "=&gt;?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~\x7F"
      "&#128;&#129;&#130;&#131;&#132;&#133;&#134;&#135;&#136;&#137;&#138;&#139;&#140;&#141;&#142;&#143;"
      "&#144;&#145;&#146;&#147;&#148;&#149;&#150;&#151;&#152;&#153;&#154;&#155;&#156;&#157;&#158;&#159;"
      "&#160;&#161;&#162;&#163;&#164;&#165;&#166;&#167;&#168;&#169;&#170;&#171;&#172;&#173;&#174;&#175;"
      "&#176;&#177;&#178;&#179;&#180;&#181;&#182;&#183;&#184;&#185;&#186;&#187;&#188;&#189;&#190;&#191;"
      "&#192;&#193;&#194;&#195;&#196;&#197;&#198;&#199;&#200;&#201;&#202;&#203;&#204;&#205;&#206;&#207;"
      "&#208;&#209;&#210;&#211;&#212;&#213;&#214;&#215;&#216;&#217;&#218;&#219;&#220;&#221;&#222;&#223;"
      "&#224;&#225;&#226;&#227;&#228;&#229;&#230;&#231;&#232;&#233;&#234;&#235;&#236;&#237;&#238;&#239;"
      "&#240;&#241;&#242;&#243;&#244;&#245;&#246;&#247;&#248;&#249;&#250;&#251;&#252;&#253;&#254;&#255;";
  TString text = XmlEscape(all.c_str());
  EXPECT_EQ(std::string(text.CStr(), static_cast<size_t>(text.Length())), expected);
  int length = text.Length();
  bool leading = false;
  // Works in place and updates length to the shorter result. leading tells whether the first byte
  // came from a reference: true here for "&#1;", false below for the plain x.
  XmlUnescape(text, &length, &leading);
  EXPECT_TRUE(leading);
  EXPECT_EQ(length, 255);
  EXPECT_EQ(std::string(text.CStr(), static_cast<size_t>(text.Length())), all);

  TString plain("x&amp;");
  length = plain.Length();
  XmlUnescape(plain, &length, &leading);
  EXPECT_FALSE(leading);
  EXPECT_STREQ(plain.CStr(), "x&");
  EXPECT_EQ(length, 2);
}

}  // namespace
