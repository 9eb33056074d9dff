/*
 * Lists a folder in one go, then serves the stored list. Open reads, filters and sorts the
 * entries, and Next walks them with mNext, so changes on disk after Open are not seen. After a
 * failed Open the list is empty and Next returns false.
 */
#include "engine/files/TDirScan.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>

bool TDirScan::Open(const TString& folder) {
  mEntries.clear();
  mNext = 0;
  // The unique_ptr closes the directory on every return. An empty folder name means the current
  // one, and base then stays empty.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.Length() ? folder.CStr() : "."), closedir);
  if (!dir) return false;
  std::string base = folder.CStr();
  if (!base.empty() && base.back() != '/') base += '/';
  while (const dirent* d = readdir(dir.get())) {
    const std::string name = d->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    // stat follows links, so a linked folder counts as a folder; an entry that
    // vanished or cannot be examined is left out.
    if (stat((base + name).c_str(), &st) != 0) continue;
    if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) continue;
    mEntries.push_back({name, S_ISDIR(st.st_mode)});
  }
  std::sort(mEntries.begin(), mEntries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return true;
}

bool TDirScan::Next(TString* name, bool* isFolder) {
  while (mNext < mEntries.size()) {
    const Entry& e = mEntries[mNext++];
    // mNext has already moved on, so a skipped folder is not met again.
    if (e.folder && !isFolder) continue;
    if (name) *name = TString(e.name.c_str());
    if (isFolder) *isFolder = e.folder;
    return true;
  }
  return false;
}
