// Iterates the entries of one disk folder, skipping "." and "..". The entries are
// read when the scan opens and handed out in byte order, so scans are repeatable.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/TString.h"

class TDirScan {
 public:
  // Starts a scan of `folder` (ending any running one). False when it cannot be read.
  bool Open(const TString& folder);
  // The next entry's name. With `isFolder` null, folders are skipped; otherwise
  // it tells whether the entry is a folder. False after the last entry.
  bool Next(TString* name, bool* isFolder);

 private:
  struct Entry {
    std::string name;
    bool folder = false;
  };
  std::vector<Entry> mEntries;
  size_t mNext = 0;
};
