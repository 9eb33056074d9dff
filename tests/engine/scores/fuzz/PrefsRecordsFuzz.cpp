// Any bytes as a preference record file: reading must stop cleanly at the
// first damaged record, and what was read must write back.
#include <cstddef>
#include <cstdint>

#include "engine/prefs/TPrefs.h"
#include "engine/services/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool keyed = [] {
    SetConfig("encryptionkey", "Qm9yZWFsaXM=");
    return true;
  }();
  (void)keyed;
  TPrefs prefs(false);
  prefs.LoadRecords(reinterpret_cast<const char*>(data), size, size > 0 && (data[0] & 1));
  prefs.BuildRecords();
  prefs.GetString(0, "name", "");
  return 0;
}
