// Starting one of our programs from a test as a user would: standard input
// empty, standard output and error into files, changes to the environment,
// and, for a test run as root, without root's rights.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace testsupport {

struct ChildSpec {
  std::string program;
  std::vector<std::string> args;
  std::vector<std::string> env;  // "K=V" sets K, "K=" removes it
  std::string outFile, errFile;  // empty: inherited
  std::string folder;            // empty: the test's own
  bool asNobody = false;         // drops root's rights first
  unsigned timeoutSeconds = 0;   // the child is ended (SIGALRM) after so long; 0: never
};

constexpr int kChildCannotStart = 127;

// The child's pid, or -1. A child that cannot be set up exits with kChildCannotStart.
inline pid_t StartChild(const ChildSpec& spec) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const auto redirect = [](const std::string& path, int flags, int fd) {
    if (path.empty()) return true;
    const int file = open(path.c_str(), flags, 0644);
    return file >= 0 && dup2(file, fd) >= 0;
  };
  if (!redirect("/dev/null", O_RDONLY, 0) || !redirect(spec.outFile, O_WRONLY | O_CREAT | O_TRUNC, 1) ||
      !redirect(spec.errFile, O_WRONLY | O_CREAT | O_TRUNC, 2))
    _exit(kChildCannotStart);
  if (!spec.folder.empty() && chdir(spec.folder.c_str()) != 0) _exit(kChildCannotStart);
  for (const std::string& kv : spec.env) {
    const size_t eq = kv.find('=');
    if (eq + 1 == kv.size())
      unsetenv(kv.substr(0, eq).c_str());
    else
      setenv(kv.substr(0, eq).c_str(), kv.substr(eq + 1).c_str(), 1);
  }
  constexpr uid_t kNobody = 65534;
  if (spec.asNobody && geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0))
    _exit(kChildCannotStart);
  if (spec.timeoutSeconds) alarm(spec.timeoutSeconds);  // survives exec
  std::vector<char*> argv{const_cast<char*>(spec.program.c_str())};
  for (const std::string& a : spec.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(spec.program.c_str(), argv.data());
  _exit(kChildCannotStart);
}

}  // namespace testsupport
