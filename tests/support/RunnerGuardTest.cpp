// Every CTest test of the build runs through the test runner: its command
// starts with the runner, which gives it a scratch folder, its time limit and
// the clean-up after it. A test added with a plain add_test would run without
// them, and CMake cannot see that at configure time across folders, so the
// listing CTest itself gives of the build tree is read here. The GoogleTest
// cases are found at test time (their programs are run through the runner for
// the listing too) and are listed with the runner in front like any other.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "support/ChildProcess.h"

namespace {

namespace fs = std::filesystem;

// A JSON value as the small reader below gives it: enough for CTest's listing.
struct JsonValue {
  enum Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = kNull;
  std::string text;  // a string's text
  std::vector<JsonValue> items;
  std::vector<std::pair<std::string, JsonValue>> members;

  const JsonValue* Member(const std::string& key) const {
    for (const auto& [name, value] : members)
      if (name == key) return &value;
    return nullptr;
  }
};

class JsonReader {
 public:
  explicit JsonReader(const std::string& text) : mText(text) {}

  // False when the text is not one JSON value.
  bool Read(JsonValue* out) {
    if (!Value(out, 0)) return false;
    Space();
    return mAt == mText.size();
  }

 private:
  static constexpr int kMaxDepth = 64;

  void Space() {
    while (mAt < mText.size() &&
           (mText[mAt] == ' ' || mText[mAt] == '\n' || mText[mAt] == '\r' || mText[mAt] == '\t'))
      ++mAt;
  }
  bool Take(char c) {
    Space();
    if (mAt < mText.size() && mText[mAt] == c) return ++mAt, true;
    return false;
  }
  bool Word(const char* word) {
    const std::string w(word);
    if (mText.compare(mAt, w.size(), w) != 0) return false;
    mAt += w.size();
    return true;
  }
  static void PutUtf8(unsigned code, std::string* out) {
    if (code < 0x80) {
      *out += char(code);
    } else if (code < 0x800) {
      *out += char(0xC0 | (code >> 6)), *out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      *out += char(0xE0 | (code >> 12)), *out += char(0x80 | ((code >> 6) & 0x3F)),
          *out += char(0x80 | (code & 0x3F));
    } else {
      *out += char(0xF0 | (code >> 18)), *out += char(0x80 | ((code >> 12) & 0x3F)),
          *out += char(0x80 | ((code >> 6) & 0x3F)), *out += char(0x80 | (code & 0x3F));
    }
  }
  bool Hex4(unsigned* code) {
    if (mAt + 4 > mText.size()) return false;
    *code = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = mText[mAt++];
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) return false;
      *code = *code * 16 + unsigned(digit);
    }
    return true;
  }
  bool String(std::string* out) {
    if (!Take('"')) return false;
    while (mAt < mText.size()) {
      const char c = mText[mAt++];
      if (c == '"') return true;
      if (c != '\\') {
        *out += c;
        continue;
      }
      if (mAt >= mText.size()) return false;
      const char e = mText[mAt++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          *out += e;
          break;
        case 'b':
          *out += '\b';
          break;
        case 'f':
          *out += '\f';
          break;
        case 'n':
          *out += '\n';
          break;
        case 'r':
          *out += '\r';
          break;
        case 't':
          *out += '\t';
          break;
        case 'u': {
          unsigned code = 0;
          if (!Hex4(&code)) return false;
          unsigned low = 0;
          if (code >= 0xD800 && code < 0xDC00 && Word("\\u") && Hex4(&low) && low >= 0xDC00 && low < 0xE000)
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          PutUtf8(code, out);
          break;
        }
        default:
          return false;
      }
    }
    return false;
  }
  bool Value(JsonValue* out, int depth) {
    if (depth > kMaxDepth) return false;
    Space();
    if (mAt >= mText.size()) return false;
    const char c = mText[mAt];
    if (c == '"') return out->kind = JsonValue::kString, String(&out->text);
    if (c == '[') {
      ++mAt;
      out->kind = JsonValue::kArray;
      if (Take(']')) return true;
      do {
        out->items.emplace_back();
        if (!Value(&out->items.back(), depth + 1)) return false;
      } while (Take(','));
      return Take(']');
    }
    if (c == '{') {
      ++mAt;
      out->kind = JsonValue::kObject;
      if (Take('}')) return true;
      do {
        std::string key;
        if (!String(&key) || !Take(':')) return false;
        out->members.emplace_back(std::move(key), JsonValue());
        if (!Value(&out->members.back().second, depth + 1)) return false;
      } while (Take(','));
      return Take('}');
    }
    if (Word("true") || Word("false")) return out->kind = JsonValue::kBool, true;
    if (Word("null")) return true;
    const size_t start = mAt;
    while (mAt < mText.size() && std::string("+-0123456789.eE").find(mText[mAt]) != std::string::npos) ++mAt;
    out->kind = JsonValue::kNumber;
    return mAt > start;
  }

  const std::string& mText;
  size_t mAt = 0;
};

// The same program, however its path is written.
bool SameProgram(const std::string& a, const std::string& b) {
  std::error_code ec1, ec2;
  const fs::path pa = fs::weakly_canonical(a, ec1), pb = fs::weakly_canonical(b, ec2);
  return !ec1 && !ec2 && pa == pb;
}

TEST(RunnerGuard, EveryTestRunsThroughTheRunner) {
  // CTest is pointed at a folder of its own that takes in the build tree, so
  // that the log it keeps of its run is written there and not over the log of
  // the run this test is part of. The folder lies in the test's scratch folder
  // (the runner's TMPDIR) and goes with the test.
  const fs::path wrapper = fs::temp_directory_path() / ("vantorel-ctest-listing-" + std::to_string(getpid()));
  struct RemoveAll {
    fs::path path;
    ~RemoveAll() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  } removeWrapper{wrapper};
  fs::create_directories(wrapper);
  std::ofstream(wrapper / "CTestTestfile.cmake") << "subdirs(\"" << BUILD_DIR << "\")\n";
  const fs::path listing = wrapper / "listing.json";
  testsupport::ChildSpec spec;
  spec.program = CTEST_COMMAND;
  spec.args = {"--test-dir", wrapper.string(), "--show-only=json-v1"};
  spec.outFile = listing.string();
  spec.errFile = (wrapper / "errors.txt").string();
  spec.timeoutSeconds = 240;
  const pid_t pid = testsupport::StartChild(spec);
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  std::ifstream errors(spec.errFile);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "ctest --show-only ended with status " << status << ": "
      << std::string(std::istreambuf_iterator<char>(errors), std::istreambuf_iterator<char>());

  std::ifstream in(listing);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  JsonValue root;
  ASSERT_TRUE(JsonReader(text).Read(&root)) << "CTest's listing is no JSON: " << text.substr(0, 200);
  const JsonValue* tests = root.Member("tests");
  ASSERT_TRUE(tests && tests->kind == JsonValue::kArray);

  std::vector<std::string> bypassing, notBuilt;
  bool sawItself = false;
  for (const JsonValue& test : tests->items) {
    const JsonValue* name = test.Member("name");
    ASSERT_TRUE(name && name->kind == JsonValue::kString);
    sawItself |= name->text == "RunnerGuard.EveryTestRunsThroughTheRunner";
    // A GoogleTest program not built yet stands in the listing as one test
    // named after it, whose command (the name itself) CTest finds nowhere and
    // so leaves out: its cases, and their commands, are known only once it is.
    const JsonValue* command = test.Member("command");
    const std::string notBuiltEnd = "_NOT_BUILT";
    if (!command && name->text.size() > notBuiltEnd.size() &&
        name->text.compare(name->text.size() - notBuiltEnd.size(), notBuiltEnd.size(), notBuiltEnd) == 0) {
      notBuilt.push_back(name->text);
      continue;
    }
    const bool throughRunner = command && command->kind == JsonValue::kArray && !command->items.empty() &&
                               command->items[0].kind == JsonValue::kString &&
                               SameProgram(command->items[0].text, TEST_RUNNER);
    if (!throughRunner) bypassing.push_back(name->text);
  }
  EXPECT_TRUE(sawItself) << "the listing is not of this build tree: " << BUILD_DIR;
  for (const std::string& name : bypassing)
    ADD_FAILURE()
        << "test \"" << name << "\" does not run through " << TEST_RUNNER
        << " (add it with vantorel_add_test, vantorel_test, vantorel_display_test or vantorel_fuzz)";
  if (bypassing.empty() && !notBuilt.empty()) {
    std::string names;
    for (const std::string& name : notBuilt) names += " " + name;
    GTEST_SKIP() << "programs not built, their tests cannot be checked:" << names;
  }
}

}  // namespace
