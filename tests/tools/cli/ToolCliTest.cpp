// Runs the built tools as programs: each answers --help, refuses bad usage with
// status 2 and its usage, and reports an input it cannot use (missing, a folder,
// empty, unreadable) in one line that names the path, with status 1.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

namespace fs = std::filesystem;

namespace {

// Status stays -1 when the child could not be started or waited for, a value that no exit gives,
// so a check for 0, 1 or 2 then fails instead of passing by accident.
struct Result {
  int status = -1;
  std::string out, err;
};

// A file that is missing or cannot be opened reads as "", the same as an empty one. Tests that
// must tell the two apart ask fs::exists.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The stream is a temporary, so it is flushed and closed when the statement ends, and a tool
// started next reads the whole text.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Counts line ends, not lines: "a\nb" gives 1 and a message without a final newline gives 0. A
// check for 1 therefore also demands that the message ends its line.
int CountLines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// A scratch folder that the tools run in.
class Scratch {
 public:
  // mkdtemp writes the chosen name over the X's in place, so it needs the string's own writable
  // buffer. It creates the folder with mode 0700, and the chmod then lets another user enter and
  // read it, which the runs with `asNobody` depend on.
  Scratch() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vantorel-cli-XXXXXX").string();
    mRoot = mkdtemp(tmpl.data());
    chmod(mRoot.c_str(), 0755);
  }
  // The error_code form keeps a failed removal from throwing out of a destructor. A copy of a
  // Scratch would remove the folder a second time, so pass it by reference.
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(mRoot, ec);
  }
  // Only joins the names and creates nothing. An empty name gives the folder itself with a
  // trailing slash, which RunTool uses as the working directory.
  std::string Path(const std::string& name) const { return mRoot + "/" + name; }

 private:
  std::string mRoot;
};

// Runs bin/TOOL with `args` in the scratch folder (a minute at most); `env` and
// `asNobody` as for testsupport::ChildSpec.
Result RunTool(const Scratch& scratch, const std::string& tool, const std::vector<std::string>& args,
               const std::vector<std::string>& env = {}, bool asNobody = false) {
  // The fields are filled by position, so their order must match ChildSpec. Output goes to files
  // in the scratch folder, and relative names in `args` resolve there too.
  testsupport::ChildSpec spec{std::string(VANTOREL_BINARY_DIR) + "/bin/" + tool, args, env,
                              scratch.Path(".out"), scratch.Path(".err"), scratch.Path(""), asNobody, 60};
  const pid_t pid = testsupport::StartChild(spec);
  Result r;
  int status = 0;
  // A child ended by a signal gets 128 plus its number, as in a shell: a segmentation fault (11)
  // gives 139. A crash is thus never taken for the statuses 0, 1 and 2 that the tests expect.
  if (pid > 0 && waitpid(pid, &status, 0) == pid)
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // Read only after the wait, when the child has written all it will write.
  r.out = ReadText(spec.outFile);
  r.err = ReadText(spec.errFile);
  return r;
}

// The programs of tools/ (a folder each, named after it) and the commands of the
// README's table.
std::vector<std::string> AllTools() {
  // A set, so that a tool with both a folder and a README row is run once, and the result comes
  // out sorted.
  std::set<std::string> names{"mvcfont_convert"};
  for (const auto& entry : fs::directory_iterator(std::string(VANTOREL_SOURCE_DIR) + "/tools")) {
    if (entry.is_directory() && fs::exists(entry.path() / "CMakeLists.txt") && entry.path().filename() != "common")
      names.insert(entry.path().filename().string());
  }
  std::ifstream readme(std::string(VANTOREL_SOURCE_DIR) + "/README.md");
  std::string line;
  bool inTable = false;
  while (std::getline(readme, line)) {
    // The heading also starts with "|", so the next test leaves the flag set. The first line that
    // does not start with "|" ends the table, and rows of later tables are ignored.
    if (line.rfind("| command |", 0) == 0) inTable = true;
    if (inTable && line.rfind("|", 0) != 0) inTable = false;
    // Drops the heading and the rule below it: only rows whose first cell opens with a backquote
    // name a command.
    if (!inTable || line.rfind("| `", 0) != 0) continue;
    // The name starts after the three characters "| `" and ends at a space or the closing
    // backquote. From "| `bin/levelc IN OUT` |" this takes "bin/levelc", and the next line cuts it
    // to "levelc". Without a slash rfind gives npos, and npos + 1 wraps to 0, which keeps the
    // whole name.
    std::string command = line.substr(3, line.find_first_of(" `", 3) - 3);
    command = command.substr(command.rfind('/') + 1);
    names.insert(command);
  }
  return {names.begin(), names.end()};
}

TEST(ToolCli, EveryToolAnswersHelp) {
  Scratch scratch;
  const std::vector<std::string> tools = AllTools();
  // A floor on the count, since a list that came back empty or short would let the loop below pass
  // while testing little.
  EXPECT_GE(tools.size(), 16u);
  for (const std::string& tool : tools) {
    // Checked first so that a missing program is reported as not built rather than as a bad
    // status.
    ASSERT_TRUE(fs::exists(std::string(VANTOREL_BINARY_DIR) + "/bin/" + tool)) << tool << " is not built";
    const Result r = RunTool(scratch, tool, {"--help"});
    EXPECT_EQ(r.status, 0) << tool << ": " << r.err;
    EXPECT_NE(r.out.find("usage: "), std::string::npos) << tool << ": " << r.out;
    EXPECT_EQ(r.err, "") << tool;
  }
  // No tool took --help for a file name.
  EXPECT_FALSE(fs::exists(scratch.Path("--help")));
}

// The game answers before it starts anything: no window system, no file, even
// with switches that would start it inside a host window.
TEST(ToolCli, TheGameAnswersHelpWithoutStarting) {
  Scratch scratch;
  // These folders are named but not created, so the check at the end can tell whether the game
  // made one of them.
  const std::vector<std::string> env = {"XDG_DATA_HOME=" + scratch.Path("data"),
                                        "XDG_RUNTIME_DIR=" + scratch.Path("run"), "HOME=" + scratch.Path("home"),
                                        "SDL_VIDEODRIVER=no-such-driver"};
  for (const char* help : {"--help", "-h"}) {
    // The help switch stands between two others, so it has to win over one that comes before it as
    // well as one after it.
    const Result r = RunTool(scratch, "vantorel", {"-wnd=1", help, "-corvex"}, env);
    EXPECT_EQ(r.status, 0) << help << ": " << r.err;
    for (const char* sw : {"-wnd=", "-corvex", "-halvo", "-xk=", "-wd=", "-host=", "--multiple", "--axtest", "options="})
      EXPECT_NE(r.out.find(sw), std::string::npos) << help << " does not name " << sw;
    EXPECT_EQ(r.err, "") << help;
  }
  for (const char* folder : {"data", "run", "home"}) EXPECT_FALSE(fs::exists(scratch.Path(folder))) << folder;
}

TEST(ToolCli, BadUsageExitsTwoWithTheUsage) {
  Scratch scratch;
  // The rows cover missing arguments, unknown switches and keys, text where a number belongs, and
  // numbers out of range. An empty list runs the tool with no arguments at all.
  const struct {
    const char* tool;
    std::vector<std::string> args;
  } cases[] = {
      {"artgen", {}},
      {"artgen", {"--sheet", "o.png", ".", "9"}},
      {"chunkc", {}},
      {"gfxdemo", {"--bogus"}},
      {"gfxdemo", {"--frames", "abc"}},
      {"gfxdemo", {"--frames", "-5"}},
      {"gfxdemo", {"--frames", "0"}},
      {"gfxdemo", {"--out="}},
      {"imagegen", {"only-one"}},
      {"levelc", {}},
      {"mvcfont", {}},
      {"mvcfont", {"--bogus", "a", "b"}},
      {"mvcfont", {"render", "font.mvec", "big", "text", "o.png"}},
      {"mvcfont_convert", {"a", "b", "c"}},
      {"playsim", {}},
      {"playsim", {"1", "--seed", "x"}},
      {"playsound", {}},
      {"playsound", {"a.ogg", "--volume=2"}},
      {"playsound", {"a.ogg", "--volume=-0.1"}},
      {"playsound", {"a.ogg", "--volume=loud"}},
      {"sndgen", {}},
      {"sndgen", {"seconds=1"}},
      {"sndgen", {"o.ogg", "freq=abc"}},
      {"sndgen", {"o.ogg", "gain=2"}},
      {"sndgen", {"o.ogg", "channels=3"}},
      {"sndgen", {"o.ogg", "wave=saw"}},
      {"sndgen", {"o.ogg", "colour=1"}},
      {"strsheet", {"in.tsv"}},
      {"uirun", {}},
      {"uirun", {"--frames", "-1", "s.lua"}},
      {"vlua", {"--bogus"}},
      {"vluac", {"x.lua"}},
      {"znpack", {}},
      {"znpack", {"--list"}},
      {"zxml", {"squash", "a", "b"}},
  };
  for (const auto& c : cases) {
    std::string line = c.tool;
    for (const std::string& a : c.args) line += " " + a;
    const Result r = RunTool(scratch, c.tool, c.args);
    EXPECT_EQ(r.status, 2) << line << ": " << r.err;
    // The usage belongs on stderr here and on stdout for --help, so a script that reads a tool's
    // output does not take the usage for a result.
    EXPECT_NE(r.err.find("usage: "), std::string::npos) << line << ": " << r.err;
    EXPECT_EQ(r.out, "") << line;
  }
  // Nothing was written under a name that was meant as a setting.
  EXPECT_FALSE(fs::exists(scratch.Path("seconds=1")));
  // Several sndgen rows name o.ogg as a valid output next to a bad setting. Its absence shows that
  // the settings are checked before the output is created.
  EXPECT_FALSE(fs::exists(scratch.Path("o.ogg")));
}

// A tool's command with "{}" where the input file goes.
struct InputCase {
  const char* tool;
  std::vector<std::string> args;
  int emptyStatus;  // what an empty input gives: 0, or 1 with a one-line reason
};

// Outputs have relative names and so land in the scratch folder. The last row reads its script
// from a file called "empty", so each test that walks this table must create that file first.
const InputCase kInputCases[] = {
    {"vlua", {"{}"}, 0},
    {"vluac", {"-o", "out.bin", "{}"}, 0},
    {"chunkc", {"-o", "out.bin", "{}"}, 0},
    {"znpack", {"--list", "{}"}, 1},
    {"zxml", {"pack", "{}", "out.zxml"}, 0},
    {"zxml", {"unpack", "{}", "out.xml"}, 1},
    {"strsheet", {"{}", "out.xml"}, 0},
    {"levelc", {"{}", "out.aml"}, 1},
    {"levelc", {"--dump", "{}"}, 1},
    {"imagegen", {"{}", "out.png"}, 1},
    {"artgen", {"{}", "."}, 0},
    {"sndgen", {"out.ogg", "recipe={}"}, 1},
    {"playsound", {"{}"}, 1},
    {"mvcfont", {"{}", "out.mvec"}, 1},
    {"mvcfont", {"render", "{}", "12", "Hi", "out.png"}, 1},
    {"mvcfont_convert", {"{}", "out.mvec"}, 1},
    {"playsim", {"{}"}, 1},
    {"uirun", {"{}"}, 0},
    {"uirun", {"--events", "{}", "empty"}, 0},
};

// Replaces the first "{}" in each argument, wherever it stands: "recipe={}" with /tmp/x/missing
// becomes "recipe=/tmp/x/missing". Arguments without it pass unchanged. The loop variable is a
// copy, so the shared table is not altered.
std::vector<std::string> WithInput(const std::vector<std::string>& args, const std::string& path) {
  std::vector<std::string> out;
  for (std::string a : args) {
    const size_t at = a.find("{}");
    if (at != std::string::npos) a.replace(at, 2, path);
    out.push_back(a);
  }
  return out;
}

// Lets the tools run on a machine without a sound device. The no-device case of the playsound test
// sets both variables differently on purpose.
const std::vector<std::string> kQuiet = {"VANTOREL_AUDIO=null", "SDL_AUDIODRIVER=dummy"};

TEST(ToolCli, InputsThatAreNotUsableFilesGiveOneLineAndStatusOne) {
  Scratch scratch;
  fs::create_directory(scratch.Path("folder"));
  WriteText(scratch.Path("empty"), "");
  // "missing" is never created. A null reason marks the empty file, whose outcome differs from
  // tool to tool and is taken from the table.
  const struct {
    const char* name;
    const char* reason;
  } inputs[] = {{"missing", "no such file"}, {"folder", "folder"}, {"empty", nullptr}};
  for (const InputCase& c : kInputCases) {
    for (const auto& input : inputs) {
      const std::string path = scratch.Path(input.name);
      const std::vector<std::string> args = WithInput(c.args, path);
      std::string line = c.tool;
      for (const std::string& a : args) line += " " + a;
      const Result r = RunTool(scratch, c.tool, args, kQuiet);
      // For the empty file, vlua expects 0, as an empty script is valid, while levelc expects 1. A
      // missing file or a folder is 1 for every row.
      const int expected = input.reason ? 1 : c.emptyStatus;
      EXPECT_EQ(r.status, expected) << line << ": " << r.err;
      if (expected == 1) {
        EXPECT_EQ(CountLines(r.err), 1) << line << ": " << r.err;
        EXPECT_NE(r.err.find(path), std::string::npos) << line << ": " << r.err;
      }
      if (input.reason) {
        EXPECT_NE(r.err.find(input.reason), std::string::npos) << line << ": " << r.err;
      }
    }
  }
}

TEST(ToolCli, AnUnreadableInputIsReportedAsSuch) {
  Scratch scratch;
  const std::string path = scratch.Path("secret");
  WriteText(path, "secret");
  WriteText(scratch.Path("empty"), "");
  // Mode 0 shuts out ordinary users but not root, which ignores permission bits. That is why the
  // runs below pass `asNobody`.
  chmod(path.c_str(), 0);
  // A trial run that needs no input. If even --help fails as that user, the statuses below would
  // say nothing about unreadable files, so the test is skipped.
  if (RunTool(scratch, "vlua", {"--help"}, {}, true).status != 0)
    GTEST_SKIP() << "the tools cannot run as an unprivileged user here";
  for (const InputCase& c : kInputCases) {
    const std::vector<std::string> args = WithInput(c.args, path);
    const Result r = RunTool(scratch, c.tool, args, kQuiet, true);
    EXPECT_EQ(r.status, 1) << c.tool << ": " << r.err;
    EXPECT_EQ(CountLines(r.err), 1) << c.tool << ": " << r.err;
    // The path must stand directly before the reason, so a refusal about some other file, such as
    // the output, does not count.
    EXPECT_NE(r.err.find(path + ": Permission denied"), std::string::npos) << c.tool << ": " << r.err;
  }
}

// Each tool that writes a file, pointed at a folder that holds something: it says it
// cannot write, in one line with status 1, and leaves no temporary file beside it.
TEST(ToolCli, AnOutputThatCannotBeReplacedLeavesNothingBeside) {
  Scratch scratch;
  // The entry inside matters: a plain remove deletes an empty folder but not a filled one, so a
  // tool that clears its target first still cannot write there.
  fs::create_directories(scratch.Path("taken/inside"));
  fs::create_directories(scratch.Path("pack"));
  // Small but valid inputs for the tools below, so that the output is the one thing left that can
  // fail.
  WriteText(scratch.Path("pack/a.txt"), "abc");
  WriteText(scratch.Path("s.lua"), "x = 1\n");
  WriteText(scratch.Path("t.xml"), "<r/>\n");
  WriteText(scratch.Path("t.tsv"), "HELLO\tHello\n");
  WriteText(scratch.Path("r.txt"), "size 1 1\ncolour . ff00ff\npixels\n.\n");
  WriteText(scratch.Path("l.txt"), "kind normal\nball 0.5 0.3 0.016 colour 0 motion 0\n");
  const std::string ttf = std::string(VANTOREL_FONT_DIR) + "/DejaVuSans.ttf";
  const std::string mvec = std::string(VANTOREL_BINARY_DIR) + "/bin/assets/fonts/garava_small_caps.mvec";
  const std::string out = scratch.Path("taken");
  const struct {
    const char* tool;
    std::vector<std::string> args;
  } cases[] = {
      {"vluac", {"-o", out, "s.lua"}},
      {"chunkc", {"-o", out, "s.lua"}},
      {"znpack", {out, "pack"}},
      {"zxml", {"pack", "t.xml", out}},
      {"strsheet", {"t.tsv", out}},
      {"levelc", {"l.txt", out}},
      {"imagegen", {"r.txt", out}},
      {"sndgen", {out, "seconds=0.1"}},
      {"artgen", {"--sheet", out, "pack"}},
      {"mvcfont", {"--codes", "65-70", ttf, out}},
      {"mvcfont_convert", {"--codes", "65-70", ttf, out}},
      {"mvcfont", {"render", mvec, "12", "Hi", out}},
      {"gfxdemo", {"--out", out}},
      {"playsim", {"l.txt", "--out", out}},
  };
  for (const auto& c : cases) {
    const Result r = RunTool(scratch, c.tool, c.args, kQuiet);
    EXPECT_EQ(r.status, 1) << c.tool << ": " << r.err;
    EXPECT_EQ(CountLines(r.err), 1) << c.tool << ": " << r.err;
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << c.tool << ": " << r.err;
    // Looked at after each tool, so that a leftover is blamed on the tool that made it. The folder
    // "taken" has no dot in its name and does not match.
    for (const auto& entry : fs::directory_iterator(scratch.Path("")))
      EXPECT_EQ(entry.path().filename().string().find("taken."), std::string::npos)
          << c.tool << " left " << entry.path();
  }
}

// Without a display the game says so instead of running unseen; a driver named in
// SDL_VIDEODRIVER is taken as the user's choice.
TEST(ToolCli, TheGameNeedsADisplayOrAChosenDriver) {
  Scratch scratch;
  // The empty values override a display or driver set where the tests themselves run, so the
  // result is the same on a desktop and on a build machine.
  const std::vector<std::string> env = {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=",
                                        "XDG_DATA_HOME=" + scratch.Path("data"),
                                        "XDG_RUNTIME_DIR=" + scratch.Path("run"), "HOME=" + scratch.Path("home")};
  const Result r = RunTool(scratch, "vantorel", {}, env);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(CountLines(r.err), 1) << r.err;
  EXPECT_NE(r.err.find("no display"), std::string::npos) << r.err;
  // The message must also name the way out, the setting that runs the game without a display.
  EXPECT_NE(r.err.find("SDL_VIDEODRIVER=dummy"), std::string::npos) << r.err;
  for (const char* folder : {"data", "run", "home"}) EXPECT_FALSE(fs::exists(scratch.Path(folder))) << folder;
}

// A second copy of the game for the same user leaves at once, and says why.
TEST(ToolCli, TheGameSaysSoWhenAnotherCopyHoldsTheLock) {
  Scratch scratch;
  fs::create_directories(scratch.Path("run"));
  // A runtime folder is meant to be open to its owner alone, so the test gives it the mode that a
  // real one has.
  chmod(scratch.Path("run").c_str(), 0700);
  // The name must be the one the game builds for this user. With another name the two would lock
  // different files and the game would start.
  const std::string lockPath = scratch.Path("run") + "/Vantorel-" + getpwuid(geteuid())->pw_name + ".lock";
  // O_CLOEXEC closes the descriptor in the started game. A flock lock belongs to the open file, so
  // an inherited descriptor would share it and could keep it alive after the close below.
  const int held = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(held, 0);
  // LOCK_NB makes a lock already held elsewhere fail the test at once instead of blocking it.
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  const std::vector<std::string> env = {"DISPLAY=",
                                        "WAYLAND_DISPLAY=",
                                        "SDL_VIDEODRIVER=dummy",
                                        "VANTOREL_AUDIO=null",
                                        "XDG_DATA_HOME=" + scratch.Path("data"),
                                        "XDG_RUNTIME_DIR=" + scratch.Path("run"),
                                        "HOME=" + scratch.Path("home")};
  const Result r = RunTool(scratch, "vantorel", {}, env);
  // Closing gives up the lock, so this has to come after the run has ended.
  close(held);
  // Finding another copy is not an error: the status is 0 although the game did not start, and
  // only the message tells.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(CountLines(r.err), 1) << r.err;
  EXPECT_NE(r.err.find("Another copy of Vantorel is running for this user"), std::string::npos) << r.err;
}

// The fuzz and fault-planting scripts check their arguments before they configure,
// copy or build anything: libFuzzer would take a time it cannot read as no limit,
// and a fault name that names nothing would plant nothing.
TEST(ToolCli, TheScriptsCheckTheirArguments) {
  const std::string scripts = std::string(VANTOREL_SOURCE_DIR) + "/scripts/";
  const std::string faults = scripts + "mutations.txt";
  const struct {
    const char* script;
    std::vector<std::string> args;
    int status;
    const char* says;
    // The default lets most rows leave the environment out.
    std::vector<std::string> env = {};
  } cases[] = {
      {"fuzz.sh", {"--help"}, 0, "usage: scripts/fuzz.sh TARGET [SECONDS]"},
      {"fuzz.sh", {}, 2, "usage: scripts/fuzz.sh TARGET [SECONDS]"},
      {"fuzz.sh", {"fuzz_xml", "abc"}, 2, "SECONDS must be a whole number from 1, not 'abc'"},
      {"fuzz.sh", {"fuzz_xml", "0"}, 2, "not '0'"},
      {"fuzz.sh", {"fuzz_xml", "-3"}, 2, "not '-3'"},
      {"fuzz.sh", {"fuzz_xml", "5", "more"}, 2, "usage: "},
      {"fuzz.sh", {"--bogus"}, 2, "usage: "},
      {"fuzz.sh",
       {"fuzz_xml", "5"},
       2,
       "FUZZ_TIMEOUT must be a whole number from 1, not 'x'",
       {"FUZZ_TIMEOUT=x"}},
      {"fuzz.sh",
       {"fuzz_xml", "5"},
       2,
       "FUZZ_TIMEOUT must be a whole number from 1, not '0'",
       {"FUZZ_TIMEOUT=0"}},
      {"mutate.sh", {"--bogus"}, 2, "usage: "},
      {"mutate.sh", {faults, "no-such-fault"}, 1, "no fault named no-such-fault"},
  };
  Scratch scratch;
  for (const auto& c : cases) {
    std::string line = c.script;
    for (const std::string& a : c.args) line += " " + a;
    // RunTool looks only in bin/, so the scripts are started here by their own path, with the same
    // capture files and time limit.
    testsupport::ChildSpec spec{scripts + c.script,   c.args,           c.env, scratch.Path(".out"),
                                scratch.Path(".err"), scratch.Path(""), false, 60};
    const pid_t pid = testsupport::StartChild(spec);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid) << line;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << line << ": " << ReadText(spec.errFile);
    // Help is an answer and goes to stdout, while refusals go to stderr, so the expected status
    // decides which file is searched.
    const std::string said = ReadText(c.status == 0 ? spec.outFile : spec.errFile);
    EXPECT_NE(said.find(c.says), std::string::npos) << line << ": " << said;
  }
}

TEST(ToolCli, SndgenNamesItsKeysAndRanges) {
  Scratch scratch;
  const Result r = RunTool(scratch, "sndgen", {"--help"});
  // Each text holds the key together with its range, so a limit changed in the tool has to be
  // changed here as well.
  for (const char* key : {"seconds=0..600", "rate=8000..192000", "channels=1..2", "wave=sine|square|noise|silence",
                          "freq=1..20000", "sweep=0..20000", "gain=0..1", "attack=0..60", "release=0..60",
                          "quality=-0.1..1", "recipe=FILE"})
    EXPECT_NE(r.out.find(key), std::string::npos) << key;
  const Result bad = RunTool(scratch, "sndgen", {"o.ogg", "gain=2"});
  EXPECT_NE(bad.err.find("gain is a number from 0 to 1"), std::string::npos) << bad.err;
}

TEST(ToolCli, PlaysoundSaysWhyItCannotPlay) {
  Scratch scratch;
  const std::string good = scratch.Path("good.ogg");
  // The sound comes from sndgen, so no sample file is needed. Noise compresses poorly, which keeps
  // the file large enough for the size check further down.
  ASSERT_EQ(RunTool(scratch, "sndgen", {good, "seconds=1", "wave=noise", "gain=0.2"}).status, 0);
  const Result played = RunTool(scratch, "playsound", {good, "--volume=0.5"}, kQuiet);
  EXPECT_EQ(played.status, 0) << played.err;
  EXPECT_EQ(played.out, good + ": 1.00 s\n");

  WriteText(scratch.Path("text.ogg"), "this is not a sound, only some text long enough to look at\n");
  std::string damaged = ReadText(good);
  ASSERT_GT(damaged.size(), 8000u);  // past the headers
  // Inverts 64 bytes from three quarters of the way in, for a file of 12000 bytes those from 9000
  // to 9063. The headers stay whole, so the file is still recognised as Ogg Vorbis and fails
  // later, in its audio data. Inverting changes every byte, whatever it held.
  for (size_t i = damaged.size() * 3 / 4; i < damaged.size() * 3 / 4 + 64; ++i) damaged[i] = char(~damaged[i]);
  WriteText(scratch.Path("damaged.ogg"), damaged);
  // The last row plays the intact file, so only the output device can be at fault there.
  const struct {
    std::string path;
    std::vector<std::string> env;
    std::string reason;
  } cases[] = {
      {scratch.Path("text.ogg"), kQuiet, "not an Ogg Vorbis file"},
      {scratch.Path("damaged.ogg"), kQuiet, "damaged Ogg Vorbis stream"},
      {good, {"VANTOREL_AUDIO=", "SDL_AUDIODRIVER=no-such-driver"}, "no output device"},
  };
  for (const auto& c : cases) {
    const Result r = RunTool(scratch, "playsound", {c.path}, c.env);
    EXPECT_EQ(r.status, 1) << c.path;
    EXPECT_EQ(CountLines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
  }
}

TEST(ToolCli, GfxdemoWritesWithOutEqualsAndNeedsADisplayOtherwise) {
  Scratch scratch;
  const Result written = RunTool(scratch, "gfxdemo", {"--out=" + scratch.Path("frame.png"), "--frames", "2"});
  EXPECT_EQ(written.status, 0) << written.err;
  // A PNG file starts with one non-text byte followed by the letters "PNG", hence the offset of 1.
  EXPECT_EQ(ReadText(scratch.Path("frame.png")).substr(1, 3), "PNG");

  // Without --out the demo has to open a window, which the empty display settings rule out.
  const Result headless = RunTool(scratch, "gfxdemo", {}, {"DISPLAY=", "WAYLAND_DISPLAY="});
  EXPECT_EQ(headless.status, 1);
  EXPECT_NE(headless.err.find("no display"), std::string::npos) << headless.err;
  EXPECT_EQ(headless.out, "");  // refused before rendering
}

TEST(ToolCli, ZnpackListsAHeaderTheEntriesAndTotals) {
  Scratch scratch;
  fs::create_directories(scratch.Path("pack/sub"));
  WriteText(scratch.Path("pack/a.txt"), "abc");
  WriteText(scratch.Path("pack/sub/b.txt"), "hello");
  ASSERT_EQ(RunTool(scratch, "znpack", {"out.znp", scratch.Path("pack")}).status, 0);
  const Result r = RunTool(scratch, "znpack", {"--list", "out.znp"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  std::string header, first, second, total;
  std::getline(lines, header);
  std::getline(lines, first);
  std::getline(lines, second);
  std::getline(lines, total);
  EXPECT_EQ(header, "    offset       size  name");
  // The offset column is ten characters and a space. It depends on the archive's layout, so it is
  // cut off, and what remains is the size, right-aligned in ten characters, and the name.
  EXPECT_EQ(first.substr(11), "         3  a.txt");
  EXPECT_EQ(second.substr(11), "         5  sub/b.txt");
  const size_t bytes = fs::file_size(scratch.Path("out.znp"));
  // The entries add up to 3 + 5 = 8 bytes. The second figure is the size of the whole archive, so
  // it is read from the file rather than written out here.
  EXPECT_EQ(total, "2 entries, 8 bytes of entries, " + std::to_string(bytes) + " bytes in all");
}

}  // namespace
