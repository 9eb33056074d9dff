// The engine's diagnostic log: one text file, "logfile.txt" in the folder given
// to SetLogFolder, replaced at every start and kept small by wrapping.
//
// The file is opened once, by the first line, without following a link, and
// kept open and locked (flock) while the program runs; every line is handed to
// it with its own write, so it is in the file even if the program dies right
// after it. Lines may come from any thread; they are written whole and in order.
//
// A copy that starts while another one writes the log there (two copies of one
// user may run at once) neither removes nor empties that log: it writes the
// first of "logfile-2.txt" .. "logfile-8.txt" that no running copy holds, and
// standard error when all are held.
#pragma once

#include "engine/core/TString.h"

// Sets the folder of the log. A folder that does not exist is created (one
// level); an old log file there is deleted (unless a running copy holds it)
// and writing starts at its top.
// A null folder silences the log for good (no file at all, not even stderr).
void SetLogFolder(const char* folder);

// The full path of the log file (the one this copy writes, once its first line
// is written); empty while the log is silent.
TString GetLogPath();

// Writes one line: the local time, ": ", the formatted message (cut to 29,999
// characters) and a line feed. Never pass outside text as `format`; log it with
// "%s". When the file cannot be opened the line goes to standard error.
void LogMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Same as LogMessage with an argument list.
void LogMessageV(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
