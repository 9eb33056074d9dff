/*
 * Finds the user's and shared folders, creates folders and turns paths into absolute ones. The
 * data and desktop lookups take an environment variable only when it holds an absolute path, and
 * end in a default below HomeFolder. DesktopFolder asks the variable first, then user-dirs.dirs.
 * Failures come back as an empty string or false.
 */
#include "platform/sys/Sys.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sys {
namespace {

// An empty HOME counts as unset; then the password entry decides, and /tmp is the last resort.
std::string HomeFolder() {
  const char* home = getenv("HOME");
  if (home && *home) return home;
  const passwd* pw = getpwuid(getuid());
  return pw && pw->pw_dir ? pw->pw_dir : "/tmp";
}

// Turns "/data//" into "/data" but leaves "/" alone, which would otherwise become empty.
std::string TrimSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// $XDG_DESKTOP_DIR as user-dirs.dirs writes it: XDG_DESKTOP_DIR="$HOME/Desktop".
std::string DesktopFromUserDirs() {
  const char* cfg = getenv("XDG_CONFIG_HOME");
  const std::string file = (cfg && *cfg ? std::string(cfg) : HomeFolder() + "/.config") + "/user-dirs.dirs";
  FILE* f = fopen(file.c_str(), "r");
  if (!f) return std::string();
  std::string result;
  char line[1024];
  static const char kKey[] = "XDG_DESKTOP_DIR=\"";
  while (fgets(line, sizeof line, f)) {
    if (strncmp(line, kKey, sizeof kKey - 1) != 0) continue;
    std::string value(line + sizeof kKey - 1);
    const size_t quote = value.find('"');
    if (quote == std::string::npos) break;
    value.resize(quote);
    // Only a leading $HOME is expanded, by cutting its 5 characters: with home /home/me,
    // $HOME/Desktop gives /home/me/Desktop.
    if (value.rfind("$HOME", 0) == 0) value = HomeFolder() + value.substr(5);
    // A value that is still relative is dropped. The first line with the key decides either way.
    if (!value.empty() && value[0] == '/') result = value;
    break;
  }
  fclose(f);
  return result;
}

}  // namespace

std::string UserDataRoot() {
  const char* xdg = getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return TrimSlash(xdg);
  return HomeFolder() + "/.local/share";
}

std::string SharedGameFolder(const std::string& below, const std::vector<std::string>& roots) {
  for (const std::string& root : roots) {
    const std::string folder = TrimSlash(root) + "/" + below;
    struct stat st {};
    // Using a folder's entries needs search permission as well as read and write, hence X_OK.
    if (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && access(folder.c_str(), R_OK | W_OK | X_OK) == 0)
      return folder;
  }
  return std::string();
}

std::string DesktopFolder() {
  const char* env = getenv("XDG_DESKTOP_DIR");
  if (env && env[0] == '/') return TrimSlash(env);
  std::string fromFile = DesktopFromUserDirs();
  if (!fromFile.empty()) return TrimSlash(fromFile);
  return HomeFolder() + "/Desktop";
}

bool MakeFolders(const std::string& path) {
  if (path.empty()) return false;
  std::string partial;
  size_t pos = 0;
  while (pos != std::string::npos) {
    const size_t next = path.find('/', pos + 1);
    partial = path.substr(0, next);
    // Errors are ignored because a prefix usually exists already; the stat at the end decides. For
    // /a/b the loop makes /a, then /a/b.
    if (!partial.empty() && partial != "/") mkdir(partial.c_str(), 0700);
    pos = next;
  }
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string CurrentFolder() {
  char buf[PATH_MAX];
  return getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

bool SetCurrentFolder(const std::string& path) { return !path.empty() && chdir(path.c_str()) == 0; }

// Works on the text alone, so the path need not exist and links are not resolved: /a/./b/../c
// gives /a/c even if b is a link.
std::string FullPath(const std::string& path) {
  if (path.empty()) return std::string();
  const std::string joined = path[0] == '/' ? path : CurrentFolder() + "/" + path;
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= joined.size()) {
    size_t end = joined.find('/', start);
    if (end == std::string::npos) end = joined.size();
    const std::string part = joined.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string out;
  for (const std::string& part : parts) out += "/" + part;
  return out.empty() ? "/" : out;
}

}  // namespace sys
