// A one-line picture of an XML tree for comparisons in tests:
// name[attr=value attr="quoted"](text){children...}, children separated by blanks.
#pragma once

#include <string>

#include "engine/xml/TXmlNode.h"

// The iterators live in the nodes themselves, so node cannot be const, and a walk the caller has
// under way on it is restarted and used up.
inline std::string DumpXml(TXmlNode& node) {
  std::string out;
  TString name, value;
  TXmlNode* child = nullptr;
  node.ResetChildIterator();
  bool first = true;
  while (node.NextChild(&name, &child)) {
    if (!first) out += ' ';
    first = false;
    // Must come before the attribute loop, which writes attribute names into the same variable.
    out += name.CStr();
    std::string attributes;
    child->ResetAttributeIterator();
    while (child->NextAttribute(&name, &value)) {
      bool quoted = false;
      TString firstValue;
      // NextAttribute hands out no quoting, so a lookup by name fetches it; the value returned
      // here is dropped.
      child->GetAttribute(firstValue, name.CStr(), &quoted);
      if (!attributes.empty()) attributes += ' ';
      attributes +=
          std::string(name.CStr()) + "=" + (quoted ? "\"" : "") + value.CStr() + (quoted ? "\"" : "");
    }
    if (!attributes.empty()) out += "[" + attributes + "]";
    if (child->GetText().Length()) out += std::string("(") + child->GetText().CStr() + ")";
    if (child->GetChildCount()) {
      out += '{';
      out += DumpXml(*child);
      out += '}';
    }
  }
  return out;
}
