/*
 * Builds a tree of elements from XML text and writes it back out. The load methods unpack
 * compressed input where needed and wrap the bytes in a source, from which the parser pulls
 * tokens. It feeds them to the node through the virtual AddChild, AddAttribute, AppendText and
 * EndElement, so a derived node can step in. Loading adds to what the node already holds. Each
 * node owns its children and keeps its own positions for stepping through children and attributes.
 */
#include "engine/xml/TXmlNode.h"

#include <climits>
#include <cstdint>
#include <string>

#include "engine/core/Log.h"
#include "engine/files/TFile.h"
#include "engine/xml/TGetChar.h"
#include "engine/xml/XmlEscape.h"
#include "engine/xml/XmlTokenizer.h"
#include "engine/xml/Zxml.h"

namespace {

TString ToTString(const std::string& text) {
  return TString(text.c_str(), static_cast<unsigned>(text.size()));
}

bool StartsWith(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

// Builds elements from tokens. Element content recurses once per open element,
// up to kXmlMaxDepth; a deeper document stops the whole parse.
class XmlParser {
 public:
  // The source is only borrowed and must outlive the parser.
  explicit XmlParser(TGetChar& source) : mTokens(source) {}

  void ParseContent(TXmlNode& node, int depth) {
    // The node being loaded is depth 0, so 256 nested elements have their content read. The 257th
    // is still added, but its content is not.
    if (depth > kXmlMaxDepth) {
      LogMessage("XML nested deeper than %d elements; the rest is ignored", kXmlMaxDepth);
      // Ends the loops of all outer levels too; otherwise they would go on and take the rest of
      // the deep content as their own.
      mStopped = true;
      return;
    }
    while (!mStopped) {
      const TXmlToken token = mTokens.Next();
      if (token.end) return;
      if (!token.Is('<')) {
        if (!token.text.empty()) node.AppendText(token.text.data(), static_cast<int>(token.text.size()));
        continue;
      }
      bool endTag = false;
      if (TXmlNode* child = ParseTag(node, &endTag)) ParseContent(*child, depth + 1);
      // An end tag closes the innermost open element whatever name it carries, as names are not
      // compared. At depth 0 it ends the parse.
      if (endTag) return;
    }
  }

 private:
  enum class State { kName, kAttribute, kValue };

  // After "<": a start tag (returns the new element when content follows), an
  // empty element or declaration (null), or an end tag (null, `endTag` set).
  TXmlNode* ParseTag(TXmlNode& parent, bool* endTag) {
    State state = State::kName;
    TXmlNode* result = nullptr;
    std::string pending;
    bool skip = false;
    for (;;) {
      const TXmlToken token = mTokens.Next();
      // An empty token means the input ran out or the tag cannot go on, and what was built is
      // kept. The exception is a quoted empty value, as in a="", which is a real value.
      if (token.text.empty() && !(state == State::kValue && token.quoted && !token.end)) return result;
      if (token.Is('>')) {
        // The last word not used as an attribute name is still in `pending`, so a closing "/" or
        // "?" shows up here. Null tells ParseContent that no content follows.
        if (skip || StartsWith(pending, "/") || StartsWith(pending, "?")) {
          parent.EndElement(ToTString(token.text));
          return nullptr;
        }
        return result;
      }
      switch (state) {
        case State::kName:
          // A slash that came from a character reference or from quotes is ordinary text, not an
          // end tag.
          if (token.text[0] == '/' && !token.fromReference && !token.quoted) {
            *endTag = true;
            parent.EndElement(ToTString(token.text));
          } else {
            result = parent.AddChild(ToTString(token.text));
            // These have no end tag; if they were returned as open elements, everything after them
            // would become their content.
            skip = token.text == "?xml" || token.text == "!DOCTYPE" || StartsWith(token.text, "!--");
          }
          state = State::kAttribute;
          break;
        case State::kAttribute:
          // A word with no "=" after it is replaced by the next word, so an attribute without a
          // value is dropped.
          if (token.Is('='))
            state = State::kValue;
          else
            pending = token.text;
          break;
        case State::kValue:
          if (result) {
            result->AddAttribute(ToTString(pending), ToTString(token.text), token.quoted);
            // Otherwise a used attribute name starting with "/" or "?" would be taken for the
            // closing mark at ">".
            pending.clear();
            state = State::kAttribute;
          }
          break;
      }
    }
  }

  TXmlTokenizer mTokens;
  bool mStopped = false;
};

void Indent(std::string& out, int indent) {
  out.append(static_cast<size_t>(indent), ' ');
}

}  // namespace

TXmlNode::TXmlNode() = default;
TXmlNode::TXmlNode(const char* name) : mName(name) {}
TXmlNode::~TXmlNode() = default;

TXmlNode* TXmlNode::AddChild(const TString& name) {
  // The children are held by pointer, so the returned address stays valid when the vector grows.
  mChildren.push_back(std::make_unique<TXmlNode>(name.CStr()));
  return mChildren.back().get();
}

void TXmlNode::EndElement(const TString&) {}

void TXmlNode::AppendText(const char* text, int length) {
  if (!text || length < 0) return;
  // The parser delivers text token by token; "a" and then "b" give "a b", however many blanks
  // stood between them.
  if (!mText.empty()) mText += ' ';
  mText.append(text, static_cast<size_t>(length));
}

void TXmlNode::AddAttribute(const TString& name, const TString& value, bool quoted) {
  mAttributes.push_back({name, value, quoted});
}

void TXmlNode::Parse(TGetChar& source) {
  XmlParser(source).ParseContent(*this, 0);
}

void TXmlNode::LoadFile(const TString& name) {
  TGetCharFile source(name);
  if (!source.GetFile()) return;
  char magic[4] = {};
  for (char& c : magic) c = static_cast<char>(source.Get());
  if (!IsZxml(magic, sizeof magic)) {
    // The four bytes read for the check belong to the document when it is plain text.
    source.Rewind();
    Parse(source);
    return;
  }
  source.Reopen();
  TFile* file = source.GetFile();
  // Reopen leaves no file when the second open fails.
  if (!file) return;
  const int size = file->GetSize();
  // Checked before the buffer is allocated, so an oversized file costs no memory. The negative
  // test comes first because the cast would turn such a size into a huge one.
  if (size < 0 || static_cast<uint64_t>(size) > kZxmlHeaderSize + static_cast<uint64_t>(kZxmlMaxPlainSize)) {
    LogMessage("Compressed XML file %s is too large", name.CStr());
    return;
  }
  std::string packed(static_cast<size_t>(size), '\0');
  file->Seek(0, kSeekStart);
  packed.resize(static_cast<size_t>(file->Read(packed.data(), size)));
  LoadPacked(packed.data(), packed.size());
}

void TXmlNode::LoadString(const char* text) {
  if (text) LoadString(text, std::char_traits<char>::length(text));
}

void TXmlNode::LoadString(const char* data, size_t size) {
  if (!data) return;
  if (IsZxml(data, size)) {
    LoadPacked(data, size);
    return;
  }
  // TGetCharString counts in int, so a larger size would not survive the cast below.
  if (size > INT_MAX) {
    LogMessage("XML text of %zu bytes is too large", size);
    return;
  }
  TGetCharString source(data, static_cast<int>(size));
  Parse(source);
}

void TXmlNode::LoadPacked(const void* buffer, size_t size) {
  std::string plain;
  if (!ZxmlUnpack(buffer, size, &plain)) return;
  // The source does not copy the bytes; `plain` has to live until Parse returns.
  TGetCharString source(plain.data(), static_cast<int>(plain.size()));
  Parse(source);
}

TXmlNode* TXmlNode::FindChild(const char* name) const {
  for (const auto& child : mChildren) {
    if (child->mName == TString(name)) return child.get();
  }
  return nullptr;
}

bool TXmlNode::NextChild(TString* name, TXmlNode** node) {
  // The position lives in the node, so two loops over the same node disturb each other. After the
  // last child it stays at the end until ResetChildIterator.
  if (mChildIterator >= mChildren.size()) return false;
  TXmlNode* child = mChildren[mChildIterator++].get();
  if (name) *name = child->mName;
  if (node) *node = child;
  return true;
}

void TXmlNode::GetAttribute(TString& result, const char* name, bool* quoted) const {
  for (const Attribute& a : mAttributes) {
    if (a.name == TString(name)) {
      result = a.value;
      if (quoted) *quoted = a.quoted;
      return;
    }
  }
  result = TString();
}

bool TXmlNode::NextAttribute(TString* name, TString* value) {
  if (mAttributeIterator >= mAttributes.size()) return false;
  const Attribute& a = mAttributes[mAttributeIterator++];
  if (name) *name = a.name;
  if (value) *value = a.value;
  return true;
}

void TXmlNode::SetAttribute(const char* name, const char* value) {
  // Later attributes of the same name keep their old values, but GetAttribute sees only the first.
  for (Attribute& a : mAttributes) {
    if (a.name == TString(name)) {
      a.value = TString(value);
      a.quoted = true;
      return;
    }
  }
  mAttributes.push_back({TString(name), TString(value), true});
}

void TXmlNode::SetAttribute(const char* name, int value) {
  SetAttribute(name, TString::Format("%d", value).CStr());
}

TString TXmlNode::ToString() {
  std::string out;
  out.reserve(static_cast<size_t>(mOutputSizeHint));
  Write(out, 0);
  // Remembers the largest output so far: after a text of 10000 bytes the hint is 10001, and the
  // next call reserves that at once. This is why the method is not const.
  if (out.size() + 1 > static_cast<size_t>(mOutputSizeHint) && out.size() < INT_MAX)
    mOutputSizeHint = static_cast<int>(out.size() + 1);
  return ToTString(out);
}

// Each level is indented by 4 more blanks, and attributes get lines of their own. These blanks do
// not come back as text on loading, since the tokenizer splits at blanks.
void TXmlNode::Write(std::string& out, int indent) const {
  Indent(out, indent);
  out += '<';
  out += mName.CStr();
  for (const Attribute& a : mAttributes) {
    out += '\n';
    Indent(out, indent + 4);
    out += XmlEscape(a.name.CStr()).CStr();
    out += '=';
    // A value read without quotes is written without them again.
    if (a.quoted) out += '"';
    out += XmlEscape(a.value.CStr()).CStr();
    if (a.quoted) out += '"';
  }
  out += ">\n";
  if (!mText.empty()) {
    Indent(out, indent);
    out += XmlEscape(mText.c_str()).CStr();
    out += '\n';
  }
  for (const auto& child : mChildren) child->Write(out, indent + 4);
  Indent(out, indent);
  out += "</";
  out += XmlEscape(mName.CStr()).CStr();
  out += ">\n";
}
