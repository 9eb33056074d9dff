// The program's command line as one text, and the readers for the options the
// engine takes from it. The readers are plain functions of the text so that the
// harness may replace the line before they run.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/TString.h"

// Joins argv[1..] with blanks. An argument holding a blank is quoted after its '='
// (or whole when it has none), so "-wd=" keeps a folder with blanks.
TString JoinArguments(int argc, const char* const* argv);

// The line the engine and the game read; set once by the platform object.
void SetCommandLine(const char* text);
const char* GetCommandLine();
// True when the line contains "-xk=" anywhere.
bool HasXkOption();

// Readers; each answers false / empty when the option is absent.
bool HasOption(const char* line, const char* option);
// "-wnd=" followed by a hexadecimal window id.
bool ReadParentWindow(const char* line, uintptr_t* window);
// "--cheat", one character, then the code up to the next blank.
TString ReadCheatCode(const char* line);
// "options=" key=value pairs separated by '&'; a blank ends a pair.
std::vector<std::pair<TString, TString>> ReadOptionPairs(const char* line);
// "-wd=": a quoted folder up to the closing quote, else up to the first blank.
bool ReadWorkingFolder(const char* line, TString* folder);
// "-host=": the program up to the first blank, at most 259 characters.
TString ReadHostProgram(const char* line);
// Decimal number starting `offset` characters after the option's start; -1 when absent.
int ReadNumberAfter(const char* line, const char* option, int offset);

// The program's lock and class names: the program path lower-cased without '/' and ':'.
TString ProgramKeyName(const TString& programPath);
