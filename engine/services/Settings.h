// The settings map: one string-keyed table of named settings for the whole
// program, filled from the settings file, the command line, the engine and the
// game. Names are case-sensitive and ordered byte-wise. Main thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/TString.h"

// Stores a value (inserting the name when absent). Storing "encryptionkey" while a
// "cheatcode" is set re-evaluates "cheatmode": "1" when the code deciphered with the
// new key equals "computerid", else "0".
void SetConfig(const TString& name, const TString& value);
// The value, or an empty text when the name is absent (nothing is inserted).
TString GetConfig(const TString& name);
// True when the value read as a decimal integer (atoi) is not 0.
bool IsEnabled(const TString& name);
bool HasConfig(const TString& name);
void ClearSettings();

// Deciphers a cheat code with a key; replaceable so the cipher stays out of this map.
using TCheatDecipher = std::function<TString(const TString& code, const TString& key)>;
void SetCheatDecipher(TCheatDecipher decipher);

// The 16-character machine id made from 8 address bytes: two printable characters
// per byte, each from the byte, its cyclic neighbour and its position.
TString MakeComputerId(const uint8_t bytes[8]);
// The id of this machine: its first network hardware address, else a random id.
TString GetComputerId();

// True for a per-user or all-users file that adds texts to the string table: its name
// begins with "string" (case-sensitive), contains ".xml" and lies in no subfolder.
bool IsStringTableFileName(const TString& fileName);

// The cipher's fallback key and key suffix from the settings "cipherfallbackkey"
// and "cipherkeysuffix" (read from the settings file); a setting that is not
// there keeps its current value, and values of the wrong form are refused.
void ApplyCipherKeySettings();
