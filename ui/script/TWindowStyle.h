// Reads a window's settings from its describing script table, falling back
// to the script's current default style (`gCurrentDefaultStyle`) and that
// style's chain of `parent` tables. The window table's own `parent` is not
// followed. Every reader leaves the script stack as it found it.
#pragma once

#include "engine/core/TString.h"

class TLuaFunction;
class TLuaTable;

class TWindowStyle {
 public:
  // Longest `parent` chain followed; a chain that loops ends here.
  static constexpr int kMaxChain = 32;

  // `table` is not owned; a wrapper over a value that is no table finds keys
  // among the global variables.
  // Without a table every reader answers its default (tests derive from it).
  explicit TWindowStyle(TLuaTable* table = nullptr) : mTable(table) {}
  virtual ~TWindowStyle() = default;
  TWindowStyle(const TWindowStyle&) = delete;
  TWindowStyle& operator=(const TWindowStyle&) = delete;

  virtual double GetNumber(const char* key, double fallback) const;
  virtual TString GetString(const char* key, const TString& fallback) const;
  virtual bool GetBool(const char* key, bool fallback) const;
  // New wrappers (owned by the caller) over whatever value is found, or null.
  virtual TLuaTable* GetTable(const char* key) const;
  virtual TLuaFunction* GetFunction(const char* key) const;

  TLuaTable* GetLuaTable() const { return mTable; }

 private:
  // Pushes the value found for `key` and answers true; pushes nothing when
  // the key is found nowhere.
  bool Find(const char* key) const;

  TLuaTable* mTable;
};
