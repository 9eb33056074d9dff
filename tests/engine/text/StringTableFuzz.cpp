// Fuzz target: the string-file scanner and the placeholder filler. The first
// labels found are looked up with arguments that exercise every placeholder form.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/text/TStringTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TStringTable table;
  const char* text = reinterpret_cast<const char*>(data);
  table.AddRows(text, size);
  std::string label;
  const char* pos = text;
  for (int i = 0; i < 8 && pos; ++i) {
    pos = ExtractCellText(pos, text + size, &label);
    table.GetString(label.c_str(), "1", "%%", "%a%", "%", "%x");
  }
  return 0;
}
