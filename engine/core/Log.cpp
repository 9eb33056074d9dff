#include "engine/core/Log.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>

namespace {

constexpr long kWrapLimit = 102400;  // a line starting past this offset wraps
constexpr long kWrapTo = 51200;      // where writing resumes after a wrap
constexpr int kMessageLimit = 29999;
constexpr char kWrapBanner[] = "\n\n\n\n ****************** LOG WRAP AROUND ******************\n\n\n\n";

// The log state. One lock serialises every line, so lines from different
// threads never interleave and the write offset stays consistent.
std::mutex gLogLock;
std::string gLogPath;
unsigned long gWriteOffset = 0;

// Local time the way ctime prints it, without the newline: "Mon Dec 14 17:23:14 2026".
std::string TimeText() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  char text[64] = "";
  if (localtime_r(&now, &local)) std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &local);
  return text;
}

FILE* OpenLog(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "r+");
  return file ? file : std::fopen(path.c_str(), "w");
}

// Writes one finished line at the current offset, wrapping first when the file
// has grown past the limit. Returns false when the file could not be used.
bool WriteLine(const std::string& line) {
  FILE* file = OpenLog(gLogPath);
  if (!file) return false;
  bool ok;
  if (gWriteOffset <= static_cast<unsigned long>(kWrapLimit)) {
    ok = std::fseek(file, static_cast<long>(gWriteOffset), SEEK_SET) == 0;
  } else {
    ok = std::fseek(file, kWrapTo, SEEK_SET) == 0;
    gWriteOffset = kWrapTo;
    ok = ok && std::fputs(kWrapBanner, file) >= 0;
  }
  ok = ok && std::fwrite(line.data(), 1, line.size(), file) == line.size();
  long end = std::ftell(file);
  if (ok && end >= 0) gWriteOffset = static_cast<unsigned long>(end);
  ok = (std::fflush(file) == 0) && ok;
  std::fclose(file);
  return ok;
}

}  // namespace

void SetLogFolder(const char* folder) {
  std::lock_guard<std::mutex> hold(gLogLock);
  gWriteOffset = 0;
  if (!folder) {
    gLogPath.clear();
    return;
  }
  std::error_code ignored;
  std::filesystem::create_directory(folder, ignored);
  gLogPath = std::string(folder) + "/logfile.txt";
  std::remove(gLogPath.c_str());
}

TString GetLogPath() {
  std::lock_guard<std::mutex> hold(gLogLock);
  // A fresh string, so the caller never shares a reference count across threads.
  return TString(gLogPath.c_str(), static_cast<unsigned>(gLogPath.size()));
}

void LogMessageV(const char* format, va_list args) {
  std::lock_guard<std::mutex> hold(gLogLock);
  if (gLogPath.empty()) return;
  // The whole format is used and the result cut, rather than cutting the
  // format, which could leave half a conversion behind.
  char message[kMessageLimit + 1];
  message[0] = '\0';
  if (format && std::vsnprintf(message, sizeof message, format, args) < 0) message[0] = '\0';
  std::string line = TimeText();
  line += ": ";
  line += message;
  line += '\n';
  if (!WriteLine(line)) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }
}

void LogMessage(const char* format, ...) {
  va_list args;
  va_start(args, format);
  LogMessageV(format, args);
  va_end(args);
}
