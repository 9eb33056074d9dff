// levelc SRC.txt OUT.aml   - compiles and checks a level source
// levelc --dump FILE.aml   - prints a level file back as source
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "game/play/LevelFile.h"
#include "game/play/LevelText.h"
#include "tools/common/ToolFile.h"

namespace {

// Hands back the code it was given, so main can print and return in one statement: 0 with standard
// output for a request for help, 2 with standard error for misuse.
int Usage(FILE* to, int code) {
  std::fprintf(to,
               "usage: levelc SRC.txt OUT.aml   compile a level source (checked first)\n"
               "       levelc --dump FILE.aml   print a level file as source\n");
  return code;
}

int Dump(const char* path) {
  std::string bytes, error;
  if (!tool::ReadFile(path, &bytes, &error)) {
    std::fprintf(stderr, "levelc: %s\n", error.c_str());
    return 1;
  }
  uint32_t version = 0;
  // Copying the bytes out avoids reading a misaligned integer from the string's buffer. A file of
  // fewer than four bytes leaves `version` at 0, so it goes through the same comparison as a file
  // with a wrong version.
  if (bytes.size() >= 4) std::memcpy(&version, bytes.data(), 4);
  if (version != kLevelVersion) {
    std::fprintf(stderr, "levelc: %s: not a version 2 level file\n", path);
    return 1;
  }
  const auto image = ReadLevelBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  // A size that disagrees with the header's counts is only reported: the dump still follows on
  // standard output and the exit code stays 0.
  if (bytes.size() != LevelFileSize(image->header))
    std::fprintf(stderr, "levelc: %s: %zu bytes where the counts ask for %zu\n", path, bytes.size(),
                 LevelFileSize(image->header));
  std::fputs(DumpLevelImage(*image).c_str(), stdout);
  return 0;
}

// Writes beside the target and renames, so a half-written level never replaces a good one.
int Compile(const char* source, const char* out) {
  std::string text, error;
  if (!tool::ReadFile(source, &text, &error)) {
    std::fprintf(stderr, "levelc: %s\n", error.c_str());
    return 1;
  }
  const auto image = CompileLevelText(text, &error);
  if (!image) {
    std::fprintf(stderr, "levelc: %s:%s\n", source, error.c_str());
    return 1;
  }
  const std::string bytes = WriteLevelImage(*image);
  const std::string temp = std::string(out) + ".tmp";
  {
    // The inner block closes the stream before the rename below; Windows, for one, can refuse to
    // rename a file that is still open.
    std::ofstream file(temp, std::ios::binary | std::ios::trunc);
    if (!file || !file.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) || !file.flush()) {
      std::fprintf(stderr, "levelc: cannot write %s\n", temp.c_str());
      return 1;
    }
  }
  std::error_code ec;
  // The overload with an error code reports a failure here instead of throwing.
  std::filesystem::rename(temp, out, ec);
  if (ec) {
    std::fprintf(stderr, "levelc: cannot write %s: %s\n", out, ec.message().c_str());
    // This call overwrites `ec`, so the message about the failed rename has to be printed before
    // it.
    std::filesystem::remove(temp, ec);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A process can inherit an ignored SIGTERM from its parent; the default action lets a request to
  // terminate end the tool.
  std::signal(SIGTERM, SIG_DFL);
  if (argc == 2 && tool::IsHelp(argv[1])) return Usage(stdout, 0);
  if (argc == 3 && std::strcmp(argv[1], "--dump") == 0) return Dump(argv[2]);
  // A first argument that starts with a dash is never taken as a source, so a misspelt option gets
  // the usage text and code 2, not a complaint about a missing file.
  if (argc == 3 && argv[1][0] != '-') return Compile(argv[1], argv[2]);
  return Usage(stderr, 2);
}
