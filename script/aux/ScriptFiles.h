// How the chunk loaders open script files by name.
//
// The loaders read through one opener, so the engine decides where names
// point (its logical names and asset package) and tests can serve files from
// memory. The default opener reads logical names through the engine's file
// layer.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

class TScriptFile {
 public:
  virtual ~TScriptFile() = default;
  // Up to n bytes; 0 at the end or after an error.
  virtual size_t Read(char* buffer, size_t n) = 0;
  virtual bool Failed() const = 0;
  // True when the file is an entry of an asset package: only those may hold
  // compiled chunks for the loaders that scripts call.
  virtual bool FromPackage() const = 0;
};

// Opens `name` for reading, as text (line ends normalised) or as raw bytes;
// null with `reason` set when it cannot.
using ScriptFileOpener = std::unique_ptr<TScriptFile> (*)(const char* name, bool text, std::string& reason);

// Replaces the opener; null restores the default.
void SetScriptFileOpener(ScriptFileOpener opener);

// An opener for disk paths relative to the current folder, for the
// command-line tools; nothing it opens counts as a package entry.
std::unique_ptr<TScriptFile> OpenDiskScriptFile(const char* name, bool text, std::string& reason);
std::unique_ptr<TScriptFile> OpenScriptFile(const char* name, bool text, std::string& reason);

struct lua_State;

// The loader behind `loadfile`, `dofile` and `require`: like luaL_loadfile,
// but names that reach outside the logical file space ("::" names, absolute
// paths, ".." steps) are refused with status 2, and a compiled chunk loads
// only from an entry of an asset package.
int LoadScriptFile(lua_State* L, const char* name);

// True for names a script may not open itself.
bool IsRefusedScriptName(const char* name);
