// Input files of the command-line tools. A tool reports a file it cannot use in one
// line that names the path and the reason, and exits with 1: a missing file, a
// folder where a file is expected and an unreadable file each have their own reason.
#pragma once

#include <string>

namespace tool {

// Reads the whole file. On failure *error is "PATH: REASON" and false is returned.
bool ReadFile(const std::string& path, std::string* bytes, std::string* error);

// Checks that `path` names a readable file without reading it (for libraries that
// open the file themselves); *error as for ReadFile.
bool CheckFile(const std::string& path, std::string* error);

// True for "--help" and "-h".
bool IsHelp(const char* arg);

}  // namespace tool
