// Texts by label, loaded from the spreadsheet-XML string files. A text may hold
// numbered placeholders ("%1%" .. "%5%"), references to other labels ("%title%")
// and "%%" for one percent sign. A missing label, or a text that cannot be
// filled, is logged and comes out as "#####", so the gap shows on screen.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "engine/core/TString.h"

class TStringTable {
 public:
  // Adds the rows of a file (plain or ZXML); a later row replaces the text of an
  // existing label. False when the file cannot be opened.
  bool Load(const TString& name);
  // Empties the table, then loads.
  bool Reload(const TString& name);
  // Adds the rows of a file's contents already in memory.
  void AddRows(const char* data, size_t size);

  TString GetString(const TString& label, const TString& arg1 = TString(), const TString& arg2 = TString(),
                    const TString& arg3 = TString(), const TString& arg4 = TString(),
                    const TString& arg5 = TString()) const;
  // The substitution: `count` arguments are available to the placeholders.
  TString Lookup(const TString& label, int count, const TString* args) const;
  // Appends every label that begins with "FLASH_", in label order.
  void GetFlashKeys(std::vector<TString>& keys) const;

  size_t GetCount() const { return mTexts.size(); }
  void Clear() { mTexts.clear(); }

 private:
  bool Fill(const std::string& text, int count, const TString* args, std::string* out) const;
  const std::string* Find(const std::string& label) const;

  std::map<std::string, std::string> mTexts;
};

// The character content of the first "<Data" element in [begin, end): the bytes
// between the first ">" after "<Data" and the next "<", references decoded.
// Returns where the scan may go on, or null when there is no such cell.
const char* ExtractCellText(const char* begin, const char* end, std::string* text);
