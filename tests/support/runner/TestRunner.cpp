// vantorel_test_runner: runs one test program the way CTest should see it.
//
//   vantorel_test_runner [--display] [--time-limit SECONDS] [--] PROGRAM [ARGS...]
//
// The program gets a scratch folder of its own as TMPDIR, removed afterwards,
// and with --display a virtual X server of its own (Xvfb) that lives as long
// as the program does, whatever it connects and disconnects. It ends at the
// time limit (SIGTERM, then SIGKILL) before CTest's own timeout, so the
// runner can still clean up: processes the program left running, the X
// server, the scratch folder. SIGTERM, SIGINT and SIGHUP reach the program.
//
// The exit status is the program's (128 + signal when a signal ended it), or
// 1 when the time limit ended it. Exit 2 on bad usage.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kUsage =
    "usage: vantorel_test_runner [--display] [--time-limit SECONDS] [--] PROGRAM [ARGS...]\n"
    "Runs a test program with a scratch TMPDIR of its own (removed afterwards) and, with\n"
    "--display, a virtual X server of its own; ends it at the time limit and cleans up.\n";

struct Options {
  bool display = false;
  int timeLimit = 0;  // seconds; 0: none
  std::vector<char*> command;
};

// False on bad usage; `help` set when --help was asked for.
bool ParseOptions(int argc, char** argv, Options* options, bool* help) {
  int i = 1;
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") {
      *help = true;
      return true;
    } else if (arg == "--display") {
      options->display = true;
    } else if (arg == "--time-limit" && i + 1 < argc) {
      char* end = nullptr;
      const long seconds = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || seconds <= 0 || seconds > 86400) return false;
      options->timeLimit = static_cast<int>(seconds);
    } else if (arg == "--") {
      ++i;
      break;
    } else if (arg.rfind("--", 0) == 0) {
      return false;
    } else {
      break;
    }
  }
  for (; i < argc; ++i) options->command.push_back(argv[i]);
  options->command.push_back(nullptr);
  return options->command.size() > 1;
}

// Children of this process (it is their subreaper, so orphans of the test
// land here too), but for `except`.
std::vector<pid_t> OwnChildren(pid_t except) {
  std::vector<pid_t> children;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // pid (comm) state ppid ...; comm may hold spaces and parentheses.
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int parent = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) != 2) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    if (parent == getpid() && pid != except) children.push_back(pid);
  }
  return children;
}

void ReapExited() {
  while (waitpid(-1, nullptr, WNOHANG) > 0) {
  }
}

// Waits up to `seconds` until `pid` has ended; true when it has.
bool WaitForEnd(pid_t pid, double seconds, int* status) {
  const auto end = Clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
  for (;;) {
    const pid_t done = waitpid(pid, status, WNOHANG);
    if (done == pid || (done < 0 && errno == ECHILD)) return true;
    if (Clock::now() >= end) return false;
    usleep(20 * 1000);
  }
}

// Starts Xvfb on the first free display number; its pid and ":N", or -1.
pid_t StartDisplay(std::string* display) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // Should the runner itself be killed, the server still ends (and removes
    // its lock file and socket).
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    setpgid(0, 0);  // out of reach of signals meant for the test
    close(fds[0]);
    const int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, 0), dup2(devnull, 1), dup2(devnull, 2);
    const std::string fd = std::to_string(fds[1]);
    // -noreset: the server keeps its state when its last client leaves, so a
    // test's next connection finds the same display.
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
           "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  const auto end = Clock::now() + std::chrono::seconds(60);
  while (pid > 0 && Clock::now() < end) {
    if (poll(&p, 1, 200) <= 0) continue;
    char c;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  if (number.empty()) {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    return -1;
  }
  *display = ":" + number;
  return pid;
}

void StopDisplay(pid_t server) {
  if (server <= 0) return;
  kill(server, SIGTERM);
  int status = 0;
  if (!WaitForEnd(server, 10, &status)) {
    kill(server, SIGKILL);
    waitpid(server, nullptr, 0);
  }
}

// Ends the processes the test left behind: its process group, and orphans
// that moved elsewhere but were handed to this subreaper. Answers how many.
int EndLeftovers(pid_t group, pid_t server) {
  std::vector<pid_t> left = OwnChildren(server);
  const bool groupLives = kill(-group, 0) == 0;
  if (left.empty() && !groupLives) return 0;
  kill(-group, SIGTERM);
  for (pid_t pid : left) kill(pid, SIGTERM);
  const auto end = Clock::now() + std::chrono::seconds(5);
  while (Clock::now() < end) {
    ReapExited();
    if (OwnChildren(server).empty() && kill(-group, 0) != 0) break;
    usleep(20 * 1000);
  }
  kill(-group, SIGKILL);
  for (pid_t pid : OwnChildren(server)) kill(pid, SIGKILL);
  usleep(50 * 1000);
  ReapExited();
  return static_cast<int>(left.size()) + (left.empty() && groupLives);
}

// A runner killed outright (CTest's own timeout, a killed ctest) could not
// remove its scratch folder, vantorel-test-PID-XXXXXX: the next runner does,
// once no process PID runs.
void RemoveScratchOfEndedRunners(const std::string& folder) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    constexpr std::string_view kPrefix = "vantorel-test-";
    if (name.rfind(kPrefix, 0) != 0) continue;
    const std::string rest = name.substr(kPrefix.size());
    const size_t dash = rest.find('-');
    if (dash == std::string::npos || dash == 0 || rest.find_first_not_of("0123456789") != dash) continue;
    const pid_t runner = static_cast<pid_t>(std::stol(rest.substr(0, dash)));
    if (kill(runner, 0) == 0 || errno != ESRCH) continue;
    std::error_code removed;
    fs::remove_all(entry.path(), removed);
  }
}

volatile sig_atomic_t gSignal = 0;
void NoteSignal(int signal) {
  gSignal = signal;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  bool help = false;
  if (!ParseOptions(argc, argv, &options, &help)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  prctl(PR_SET_CHILD_SUBREAPER, 1);

  const char* base = std::getenv("TMPDIR");
  const std::string folder = base && *base ? base : "/tmp";
  RemoveScratchOfEndedRunners(folder);
  std::string scratch = folder + "/vantorel-test-" + std::to_string(getpid()) + "-XXXXXX";
  if (!mkdtemp(scratch.data())) {
    std::fprintf(stderr, "vantorel_test_runner: cannot make a scratch folder in %s\n", base ? base : "/tmp");
    return 1;
  }
  // Like /tmp: tests run some programs without root's rights.
  chmod(scratch.c_str(), 01777);
  setenv("TMPDIR", scratch.c_str(), 1);

  pid_t server = -1;
  if (options.display) {
    std::string display;
    server = StartDisplay(&display);
    if (server > 0) {
      setenv("DISPLAY", display.c_str(), 1);
      // Tests count the time their programs wait for a processor, the server's too.
      setenv("VANTOREL_TEST_X_SERVER", std::to_string(server).c_str(), 1);
    } else {
      std::fputs("vantorel_test_runner: no virtual X server (Xvfb); the test runs without a display\n",
                 stderr);
      unsetenv("DISPLAY");
      unsetenv("VANTOREL_TEST_X_SERVER");
    }
  }

  struct sigaction action {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaction(s, &action, nullptr);

  const pid_t test = fork();
  if (test == 0) {
    // Should the runner be killed outright (CTest's own timeout), the test ends too.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    setpgid(0, 0);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) signal(s, SIG_DFL);
    execvp(options.command[0], options.command.data());
    std::fprintf(stderr, "vantorel_test_runner: cannot run %s: %s\n", options.command[0],
                 std::strerror(errno));
    _exit(127);
  }
  if (test > 0) setpgid(test, test);

  int status = 0;
  bool timedOut = false;
  const auto deadline = Clock::now() + std::chrono::seconds(options.timeLimit);
  for (bool ended = test <= 0; !ended;) {
    const pid_t done = waitpid(test, &status, WNOHANG);
    if (done == test) break;
    if (gSignal) {
      kill(-test, gSignal);
      ended = WaitForEnd(test, 10, &status);
      if (!ended) kill(-test, SIGKILL), WaitForEnd(test, 5, &status);
      break;
    }
    if (options.timeLimit && Clock::now() >= deadline) {
      std::fprintf(stderr, "vantorel_test_runner: %s ran past its time limit of %d s and was ended\n",
                   options.command[0], options.timeLimit);
      timedOut = true;
      kill(-test, SIGTERM);
      if (!WaitForEnd(test, 10, &status)) kill(-test, SIGKILL), WaitForEnd(test, 5, &status);
      break;
    }
    usleep(20 * 1000);
  }

  if (test > 0) {
    if (const int left = EndLeftovers(test, server))
      std::fprintf(stderr, "vantorel_test_runner: ended %d process(es) the test left running\n", left);
  }
  StopDisplay(server);
  std::error_code ec;
  int leftFiles = 0;
  for (const auto& entry : fs::directory_iterator(scratch, ec)) {
    if (leftFiles++ < 5)
      std::fprintf(stderr, "vantorel_test_runner: the test left %s\n", entry.path().c_str());
  }
  fs::remove_all(scratch, ec);

  if (test <= 0) return 1;
  if (timedOut) return 1;
  if (gSignal) return 128 + gSignal;
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
