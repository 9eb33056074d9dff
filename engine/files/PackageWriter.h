// Writing asset packages (the znpack tool, the data build and test fixtures).
// Entries are stored back to back in the given order, right after the directory.
#pragma once

#include <string>
#include <vector>

struct TPackageSource {
  std::string name;   // '/' between folders, at most 255 bytes
  std::string bytes;  // the entry's contents
};

// Builds a whole package file. False (with `error`) when a name is empty, too
// long or not a plain relative path (IsPlainEntryName), or the package would pass 4 GiB.
bool BuildPackage(const std::vector<TPackageSource>& files, std::string* out, std::string* error);

// Collects every regular file below `folder`, with names relative to it, in byte
// order of the names so that the same folder always gives the same package.
bool CollectPackageFolder(const std::string& folder, std::vector<TPackageSource>* files, std::string* error);
