#include <gtest/gtest.h>

#include <string>

#include "engine/xml/TXmlNode.h"
#include "engine/xml/XmlDump.h"
#include "engine/xml/XmlEscape.h"

namespace {

std::string Parse(const std::string& text) {
  TXmlNode root;
  root.LoadString(text.data(), text.size());
  return DumpXml(root);
}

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

TEST(XmlParse, DeepNestingStopsAtTheLimit) {
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  TXmlNode root;
  root.LoadString(deep.data(), deep.size());
  int depth = 0;
  TXmlNode* node = &root;
  while (TXmlNode* child = node->FindChild("a")) {
    node = child;
    ++depth;
  }
  EXPECT_GT(depth, 100);
  EXPECT_LE(depth, kXmlMaxDepth + 1);
}

TEST(XmlWrite, WritesTheDocumentedLayoutAndReadsItBack) {
  TXmlNode score("score");
  score.SetAttribute("name", "t1");
  score.AddChild("row")->SetAttribute("rank", 1);
  EXPECT_STREQ(score.ToString().CStr(),
               "<score\n    name=\"t1\">\n    <row\n        rank=\"1\">\n    </row>\n</score>\n");

  TXmlNode doc("doc");
  doc.SetAttribute("title", "a <b> & \"c\"");
  doc.SetAttribute("title", "x & y\n\xC3\xA9");  // replaces, stays quoted
  doc.AddAttribute("bare", "v", false);
  doc.AppendText("line one", 8);
  doc.AddChild("empty");
  doc.AddChild("item")->AppendText("\xFF\x01 tail", 7);
  const TString written = doc.ToString();

  TXmlNode reread;
  reread.LoadString(written.CStr());
  ASSERT_EQ(reread.GetChildCount(), 1u);
  TXmlNode* again = reread.FindChild("doc");
  ASSERT_NE(again, nullptr);
  EXPECT_STREQ(again->ToString().CStr(), written.CStr());
  TString value;
  again->GetAttribute(value, "title");
  EXPECT_STREQ(value.CStr(), "x & y\n\xC3\xA9");
  bool quoted = true;
  again->GetAttribute(value, "bare", &quoted);
  EXPECT_FALSE(quoted);
  again->GetAttribute(value, "missing", &quoted);
  EXPECT_EQ(value.Length(), 0);
  EXPECT_STREQ(again->FindChild("item")->GetText().CStr(), "\xFF\x01 tail");
}

TEST(XmlEscape, EscapesAndRestoresEveryByte) {
  EXPECT_STREQ(XmlEscape("\n").CStr(), "&#10;");
  EXPECT_STREQ(XmlEscape("\xC3").CStr(), "&#195;");
  EXPECT_STREQ(XmlEscape("a&b<>\"'").CStr(), "a&amp;b&lt;&gt;&quot;&apos;");
  EXPECT_STREQ(XmlEscape("\xC3\xA9").CStr(), "&#195;&#169;");

  std::string all;
  for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
  TString text = XmlEscape(all.c_str());
  int length = text.Length();
  bool leading = false;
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
