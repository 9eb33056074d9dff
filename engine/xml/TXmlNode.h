// A tolerant, byte-oriented XML element tree. The parser splits its input into
// blank-separated tokens and builds elements, attributes and text from them; it
// never reports a syntax error and keeps whatever it built when the input ends.
// Declarations, doctypes and comments become childless elements ("?xml",
// "!DOCTYPE", "!--..."), so callers look up their root element by name.
//
// Nesting deeper than kXmlMaxDepth is not followed: the parse stops there, with
// a logged line, and keeps what it built.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/TString.h"

class TGetChar;

inline constexpr int kXmlMaxDepth = 256;

class TXmlNode {
 public:
  TXmlNode();
  explicit TXmlNode(const char* name);
  virtual ~TXmlNode();
  TXmlNode(const TXmlNode&) = delete;
  TXmlNode& operator=(const TXmlNode&) = delete;

  // Appends a new child element (the parser calls this for each start tag).
  virtual TXmlNode* AddChild(const TString& name);
  // Called at an end tag and at the close of an empty element or declaration.
  virtual void EndElement(const TString& token);
  // Appends a piece of character content, one blank apart from earlier text.
  virtual void AppendText(const char* text, int length);
  // Appends an attribute; several of the same name may coexist.
  virtual void AddAttribute(const TString& name, const TString& value, bool quoted);

  TXmlNode* AddChild(const char* name) { return AddChild(TString(name)); }

  // Parses a file by logical name (plain or ZXML); its top-level elements become
  // children of this node. A missing file leaves the node unchanged.
  void LoadFile(const TString& name);
  // Parses a zero-terminated plain text.
  void LoadString(const char* text);
  // Parses `size` bytes, plain or ZXML.
  void LoadString(const char* data, size_t size);
  // Parses a whole ZXML buffer; a damaged one is logged and adds nothing.
  void LoadPacked(const void* buffer, size_t size);

  // The first child of that name (exact, case-sensitive), or null.
  TXmlNode* FindChild(const char* name) const;
  void ResetChildIterator() { mChildIterator = 0; }
  bool NextChild(TString* name, TXmlNode** node);

  // The value of the first attribute of that name, or an empty text (then
  // `quoted` is left untouched).
  void GetAttribute(TString& result, const char* name, bool* quoted = nullptr) const;
  void ResetAttributeIterator() { mAttributeIterator = 0; }
  bool NextAttribute(TString* name, TString* value);
  // Replaces the first attribute of that name (now quoted) or appends one.
  void SetAttribute(const char* name, const char* value);
  void SetAttribute(const char* name, int value);

  TString GetText() const { return TString(mText.c_str(), static_cast<unsigned>(mText.size())); }
  const TString& GetName() const { return mName; }
  size_t GetChildCount() const { return mChildren.size(); }

  // The element and its subtree as XML text (no declaration line).
  TString ToString();

 private:
  struct Attribute {
    TString name;
    TString value;
    bool quoted = true;
  };

  void Parse(TGetChar& source);
  void Write(std::string& out, int indent) const;

  std::string mText;  // its length is the text length
  int mOutputSizeHint = 4096;
  TString mName;
  std::vector<std::unique_ptr<TXmlNode>> mChildren;
  size_t mChildIterator = 0;
  std::vector<Attribute> mAttributes;
  size_t mAttributeIterator = 0;
};
