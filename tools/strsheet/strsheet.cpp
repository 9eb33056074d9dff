// strsheet IN.tsv OUT.xml
// Each line of the input is "label<TAB>text"; empty lines and lines starting with '#'
// are skipped. The output is a spreadsheet workbook in XML, one row per text, with
// the label in the first cell and the text in the second.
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
    "OUT.xml is the spreadsheet workbook the string table reads.\n";

std::string Escape(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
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
