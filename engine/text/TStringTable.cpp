/*
 * Keeps a table of texts by label and builds display strings from it. Load reads a plain or packed
 * spreadsheet XML file, and AddRows scans it for row and data tags without a full XML parse,
 * taking a row's first two data cells as label and text. Lookup finds a text and lets Fill replace
 * its percent-delimited placeholders with arguments or other texts from the table. If the label or
 * a placeholder cannot be resolved, the whole result becomes the missing-text marker and the label
 * is logged.
 */
#include "engine/text/TStringTable.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/files/TFile.h"
#include "engine/xml/XmlEscape.h"
#include "engine/xml/Zxml.h"

namespace {

constexpr const char* kMissingText = "#####";
// String files above this size are refused (the game's table is a few hundred KB).
constexpr size_t kMaxStringFileSize = 64u << 20;

const char* Search(const char* begin, const char* end, std::string_view what) {
  const char* found = std::search(begin, end, what.begin(), what.end());
  return found == end ? nullptr : found;
}

bool IsNumber(const std::string& token) {
  return !token.empty() &&
         std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; });
}

TString ToTString(const std::string& text) {
  return TString(text.c_str(), static_cast<unsigned>(text.size()));
}

}  // namespace

// Returns where the text stopped, so the caller can search for the next cell from there. Null
// means no data cell was found, and text is then left unchanged.
const char* ExtractCellText(const char* begin, const char* end, std::string* text) {
  const char* data = Search(begin, end, "<Data");
  if (!data) return nullptr;
  const char* open = std::find(data + 5, end, '>');
  if (open == end) return nullptr;
  // The text ends at the next tag of any kind, or at the end of the range if there is none.
  // Unescaping comes after this cut, so an escaped bracket inside the text does not end it.
  const char* close = std::find(open + 1, end, '<');
  *text = XmlUnescapeBytes(open + 1, static_cast<size_t>(close - open - 1));
  return close;
}

// Adds to the entries already present, and a failure leaves them as they were.
bool TStringTable::Load(const TString& name) {
  std::string bytes;
  if (!FileReadAll(name, kFileReadBinary, &bytes, kMaxStringFileSize)) return false;
  if (IsZxml(bytes.data(), bytes.size())) {
    std::string plain;
    if (!ZxmlUnpack(bytes.data(), bytes.size(), &plain)) {
      LogMessage("String file %s is damaged", name.CStr());
      return false;
    }
    bytes.swap(plain);
  }
  AddRows(bytes.data(), bytes.size());
  return true;
}

bool TStringTable::Reload(const TString& name) {
  // Cleared before loading, so a failed reload leaves the table empty.
  mTexts.clear();
  return Load(name);
}

void TStringTable::AddRows(const char* data, size_t size) {
  if (!data) return;
  const char* end = data + size;
  const char* row = Search(data, end, "<Row");
  while (row) {
    const char* next = Search(row + 4, end, "<Row");
    // Bounding the search at the next row keeps a row with a missing cell from borrowing one from
    // its neighbour.
    const char* rowEnd = next ? next : end;
    std::string label, text;
    if (const char* after = ExtractCellText(row, rowEnd, &label)) {
      // The result is ignored on purpose of the empty default: a row with only a label stores an
      // empty text, which Lookup treats as found.
      ExtractCellText(after, rowEnd, &text);
      // When a label occurs twice, the later row wins.
      mTexts[label] = text;
    }
    row = next;
  }
}

TString TStringTable::GetString(const TString& label, const TString& arg1, const TString& arg2,
                                const TString& arg3, const TString& arg4, const TString& arg5) const {
  const TString args[5] = {arg1, arg2, arg3, arg4, arg5};
  return Lookup(label, 5, args);
}

// The pointer refers into the table and is invalid once Reload clears it.
const std::string* TStringTable::Find(const std::string& label) const {
  auto it = mTexts.find(label);
  return it == mTexts.end() ? nullptr : &it->second;
}

TString TStringTable::Lookup(const TString& label, int count, const TString* args) const {
  std::string out;
  const std::string* text = Find(label.CStr());
  // Fill may have written part of the text before failing; that part is discarded.
  if (!text || !Fill(*text, count, args, &out)) {
    LogMessage(" ##### : Missing string for label '%s'", label.CStr());
    return TString(kMissingText);
  }
  return ToTString(out);
}

// Copies `text` with its placeholders filled; false when one cannot be filled.
bool TStringTable::Fill(const std::string& text, int count, const TString* args, std::string* out) const {
  // With Bob as first argument, "Hi %1%, 50%%" copies "Hi ", inserts Bob, copies ", 50" and turns
  // the empty token into a single percent sign.
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t percent = text.find('%', pos);
    if (percent == std::string::npos) {
      out->append(text, pos, std::string::npos);
      break;
    }
    out->append(text, pos, percent - pos);
    const size_t closing = text.find('%', percent + 1);
    // An unclosed percent sign takes the rest of the text as its token. "50%" therefore yields an
    // empty token and keeps its sign, while "100% sure" looks up " sure" and fails unless that
    // label exists.
    const size_t tokenEnd = closing == std::string::npos ? text.size() : closing;
    const std::string token = text.substr(percent + 1, tokenEnd - percent - 1);
    // Without a closing "%" the scan goes on right after the opening one.
    pos = closing == std::string::npos ? percent + 1 : closing + 1;

    if (token.empty()) {
      *out += '%';
    } else if (IsNumber(token)) {
      // Numbers of more than three digits become 0 and are rejected below, which also keeps stoul
      // from overflowing.
      const size_t n = token.size() > 3 ? 0 : std::stoul(token);
      // Placeholders count from 1: with five arguments, 1 to 5 are accepted, 0 and 6 fail.
      if (n < 1 || n > static_cast<size_t>(std::max(count, 0)) || !args) return false;
      const std::string arg = args[n - 1].CStr();
      // An argument starting with a percent sign is itself a reference: "%%" stands for one sign,
      // "%NAME%" for the text labelled NAME, and other forms such as "%5" fail.
      if (arg.empty() || arg[0] != '%') {
        *out += arg;
      } else if (arg == "%%") {
        *out += '%';
      } else if (arg.size() > 2 && arg.back() == '%') {
        // The referenced text is inserted as it stands, with its own placeholders unexpanded, so
        // texts that refer to each other cannot recurse.
        const std::string* referenced = Find(arg.substr(1, arg.size() - 2));
        if (!referenced) return false;
        *out += *referenced;
      } else {
        return false;
      }
    } else {
      const std::string* referenced = Find(token);
      if (!referenced) return false;
      *out += *referenced;
    }
  }
  return true;
}

void TStringTable::GetFlashKeys(std::vector<TString>& keys) const {
  // Relies on the map's sorted order: labels with this prefix are adjacent, so the walk starts at
  // the first and stops at the first label without it. Results are appended to whatever keys
  // already holds.
  for (auto it = mTexts.lower_bound("FLASH_"); it != mTexts.end() && it->first.rfind("FLASH_", 0) == 0; ++it)
    keys.push_back(TString(it->first.c_str()));
}
