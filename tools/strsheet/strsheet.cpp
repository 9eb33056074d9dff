// strsheet IN.tsv OUT.xml
// Each line of the input is "label<TAB>text"; empty lines and lines starting with '#'
// are skipped. The output is a spreadsheet workbook in XML, one row per text, with
// the label in the first cell and the text in the second. A text line cannot hold a
// line break, so a numeric character reference ("&#10;") is written to the cell as
// it stands, and the string table's unescaping turns it into the character; every
// other "&", "<", ">" and '"' is escaped, so markup is written plainly ("<u>").
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/common/ToolFile.h"

namespace {

const char kUsage[] =
    "usage: strsheet IN.tsv OUT.xml\n"
    "Each line of IN.tsv is LABEL<TAB>TEXT (empty lines and lines starting with # are skipped);\n"
    "OUT.xml is the spreadsheet workbook the string table reads. A numeric character reference\n"
    "such as &#10; (a line break) is kept as it stands; other markup characters are escaped.\n";

// The length of a numeric character reference ("&#10;", "&#x2014;") at `at`, or 0.
size_t CharacterReference(const std::string& text, size_t at) {
  if (text.compare(at, 2, "&#") != 0) return 0;
  size_t i = at + 2;
  const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
  if (hex) ++i;
  const size_t digits = i;
  while (i < text.size() && (hex ? std::isxdigit(static_cast<unsigned char>(text[i]))
                                 : std::isdigit(static_cast<unsigned char>(text[i]))))
    ++i;
  if (i == digits || i - digits > 6 || i >= text.size() || text[i] != ';') return 0;
  return i + 1 - at;
}

std::string Escape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (const size_t n = CharacterReference(text, i)) {
      out.append(text, i, n);
      i += n - 1;
      continue;
    }
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && tool::IsHelp(argv[1])) {
    std::cout << kUsage;
    return 0;
  }
  if (argc != 3) {
    std::cerr << kUsage;
    return 2;
  }
  std::string text, error;
  if (!tool::ReadFile(argv[1], &text, &error)) {
    std::cerr << "strsheet: " << error << "\n";
    return 1;
  }
  std::istringstream in(text);
  std::ostringstream rows;
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const size_t tab = line.find('\t');
    if (tab == 0 || tab == std::string::npos) {
      std::cerr << argv[1] << ":" << lineNo << ": expected label<TAB>text\n";
      return 1;
    }
    rows << "   <Row>\n    <Cell><Data ss:Type=\"String\">" << Escape(line.substr(0, tab))
         << "</Data></Cell>\n    <Cell><Data ss:Type=\"String\">" << Escape(line.substr(tab + 1))
         << "</Data></Cell>\n   </Row>\n";
  }
  std::ofstream out(argv[2], std::ios::binary);
  out << "<?xml version=\"1.0\"?>\n"
         "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"\n"
         " xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
         " <Worksheet ss:Name=\"Strings\">\n  <Table>\n"
      << rows.str() << "  </Table>\n </Worksheet>\n</Workbook>\n";
  if (!out) {
    std::cerr << "strsheet: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
