// TPrefs: string values by name for numbered user profiles and for the whole
// installation, kept in the enciphered record file "user:prefs.dat".
//
// One file can hold several installations, each under its own install key;
// only the current installation's profiles are visible, and all of them are
// written back. User -1 is the installation-wide slot (slot 0); user u lives in
// slot u + 1. Main thread only.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "engine/core/TString.h"
#include "engine/crypto/TCipher.h"

class TPrefs {
 public:
  explicit TPrefs(bool writeEnabled);
  TPrefs(const TPrefs&) = delete;
  TPrefs& operator=(const TPrefs&) = delete;

  int GetUserCount() const;
  TString GetString(int user, const TString& name, const TString& defaultValue) const;
  int GetInt(int user, const TString& name, int defaultValue) const;
  void SetString(int user, const TString& name, const TString& value, bool save);
  void SetInt(int user, const TString& name, int value, bool save);
  // Removes user `user` (later users move down by one); does not save.
  void RemoveUser(int user);
  // Writes the whole store when writing is enabled.
  void Save();

  const TString& GetInstallKey() const { return mInstallKey; }

  // Reads the record form from memory into the store (what Load does with the
  // file's bytes); `installFileEmpty` as for an empty "install.txt".
  void LoadRecords(const char* data, size_t size, bool installFileEmpty);
  // The bytes Save writes.
  std::string BuildRecords();

  // Largest payload a record may announce.
  static constexpr unsigned kMaxRecordLength = 0x400000;
  // Highest slot index a "USER" record may name.
  static constexpr unsigned kMaxSlotIndex = 1024;

 private:
  // A value's bytes without the terminating zero (added when written).
  using Slot = std::map<TString, std::string>;
  using SlotList = std::vector<Slot>;

  void Load();
  void ImportLegacy(const std::string& text, bool installFileExists, bool installFileEmpty);
  SlotList& Current() { return mInstalls[mInstallKey]; }
  const SlotList* CurrentOrNull() const;

  TCipher mCipher;
  std::map<TString, SlotList> mInstalls;
  TString mKeyText;
  TString mFileName;
  TString mInstallKey;
  bool mWriteEnabled;
};
