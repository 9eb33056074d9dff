/*
 * Judges a cabinet from its directory alone, decompressing nothing. CheckCabinet converts each
 * stored name to a path while adding up the sizes, then bounds the extraction work, and last looks
 * for clashes and the required names, since a later entry may imply a folder. The first failure
 * ends the check with the outputs partly filled, so they count only when it answers true.
 */
#include "hostcontrol/CabinetCheck.h"

#include <algorithm>
#include <set>

namespace vctl {
namespace {

bool IsPartChar(char c) {
  return c >= 0x20 && c <= 0x7e && c != ':';
}

// Every folder the paths need: each proper prefix at a '/'.
std::set<std::string> Folders(const std::vector<std::string>& paths) {
  // For example, a/b/c gives a and a/b.
  std::set<std::string> folders;
  for (const std::string& p : paths) {
    for (size_t at = p.find('/'); at != std::string::npos; at = p.find('/', at + 1))
      folders.insert(p.substr(0, at));
  }
  return folders;
}

}  // namespace

uint64_t DecompressionWork(const std::vector<cab::Entry>& entries) {
  uint64_t work = 0;
  bool started = false;
  size_t folder = 0;
  uint64_t position = 0;
  for (const cab::Entry& e : entries) {
    // The decompressor goes on from where it stands only forwards in the
    // same folder; anything else starts the folder again from its first byte.
    const bool onwards = started && e.folder == folder && e.offset >= position;
    // Two entries of one folder, A at 0 with 10 bytes and B at 10 with 5, cost 10 + 5 = 15 in that
    // order; B first costs 15, then A restarts the folder for 10 more, 25 in all.
    work += (onwards ? e.offset - position : e.offset) + e.size;
    started = true;
    folder = e.folder;
    position = e.offset + e.size;
  }
  return work;
}

bool WorkIsBounded(const std::vector<cab::Entry>& entries, std::string* error) {
  if (DecompressionWork(entries) <= kMaxCabinetBytes) return true;
  *error = "more than " + std::to_string(kMaxCabinetBytes >> 20) + " MB to decompress in all";
  return false;
}

bool EntryPath(const std::string& stored, std::string* path) {
  if (stored.empty() || stored.size() > kMaxEntryName) return false;
  path->clear();
  size_t start = 0;
  for (;;) {
    const size_t end = std::min(stored.find_first_of("/\\", start), stored.size());
    const std::string part = stored.substr(start, end - start);
    // A leading, trailing or doubled separator leaves an empty part, so absolute paths end here
    // too.
    if (part.empty() || part == "." || part == ".." || part.size() > kMaxNameComponent) return false;
    for (char c : part) {
      if (!IsPartChar(c)) return false;
    }
    if (!path->empty()) *path += '/';
    *path += part;
    if (end == stored.size()) return true;
    start = end + 1;
  }
}

bool CheckCabinet(const std::vector<cab::Entry>& entries, std::vector<std::string>* paths,
                  uint64_t* totalBytes, std::string* error) {
  paths->clear();
  *totalBytes = 0;
  if (entries.size() > kMaxCabinetEntries) {
    *error = "more than " + std::to_string(kMaxCabinetEntries) + " entries";
    return false;
  }
  std::set<std::string> seen;
  for (const cab::Entry& e : entries) {
    std::string path;
    if (!EntryPath(e.name, &path)) {
      *error = "an entry name that is not a plain relative path";
      return false;
    }
    // Compared after conversion, so a\b and a/b are the same place; letter case still tells names
    // apart.
    if (!seen.insert(path).second) {
      *error = "two entries named " + path;
      return false;
    }
    *totalBytes += e.size;
    if (*totalBytes > kMaxCabinetBytes) {
      *error = "more than " + std::to_string(kMaxCabinetBytes >> 20) + " MB in all";
      return false;
    }
    paths->push_back(path);
  }
  // The sizes alone do not bound this: a bad order can decompress the same bytes many times.
  if (!WorkIsBounded(entries, error)) return false;
  const std::set<std::string> folders = Folders(*paths);
  for (const std::string& p : *paths) {
    if (folders.count(p)) {
      *error = p + " is both a file and a folder";
      return false;
    }
  }
  // The program must be an entry itself, while the asset folder must have something inside it.
  if (!seen.count(kGameProgram) || !folders.count(kGameAssets)) {
    *error = std::string("no ") + (seen.count(kGameProgram) ? "asset folder" : "program");
    return false;
  }
  return true;
}

}  // namespace vctl
