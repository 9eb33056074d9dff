// cabpatch IN OUT name FROM TO | damage | size NAME BYTES | truncate BYTES
// Writes a patched copy of a cabinet for the control's hostile test cases.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/hostcontrol/support/CabinetPatch.h"

int main(int argc, char** argv) {
  const char* usage = "usage: cabpatch IN OUT name FROM TO | damage | size NAME BYTES | truncate BYTES\n";
  if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
    fputs(usage, stdout);
    return 0;
  }
  if (argc < 4) {
    fputs(usage, stderr);
    return 2;
  }
  std::string bytes;
  if (!cabtest::ReadBytes(argv[1], &bytes)) {
    fprintf(stderr, "cabpatch: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string op = argv[3];
  bool ok = false;
  if (op == "name" && argc == 6) {
    ok = cabtest::ReplaceName(&bytes, argv[4], argv[5]);
  } else if (op == "damage" && argc == 4) {
    // DamageData writes at size() - 2 without a check of its own; on an empty or one-byte file
    // that index would wrap far past the end.
    ok = bytes.size() > 2;
    if (ok) cabtest::DamageData(&bytes);
  } else if (op == "size" && argc == 6) {
    ok = cabtest::SetDeclaredSize(&bytes, argv[4], static_cast<uint32_t>(strtoul(argv[5], nullptr, 10)));
  } else if (op == "truncate" && argc == 5) {
    // resize would pad a shorter file with zero bytes, so the count is capped: 500 asked of a
    // 300-byte file leaves all 300.
    bytes.resize(std::min<size_t>(bytes.size(), strtoul(argv[4], nullptr, 10)));
    ok = true;
  } else {
    fputs(usage, stderr);
    return 2;
  }
  // A failed patch skips the write, so OUT stays untouched. IN has been read whole by now, so both
  // paths may name the same file.
  if (!ok || !cabtest::WriteBytes(argv[2], bytes)) {
    fprintf(stderr, "cabpatch: cannot patch %s\n", argv[1]);
    return 1;
  }
  return 0;
}
