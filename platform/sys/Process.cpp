/*
 * Starts programs without a shell, waits for them and opens web links. OpenLink passes a link on
 * only after IsWebLink accepts it, hands it to Spawn as one argument, and leaves the waiting to a
 * detached thread, so the caller does not block on the opener. A start that the system refuses
 * leaves its cause in errno, which OpenLink reads straight after the call.
 */
#include "platform/sys/Sys.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <thread>

extern char** environ;

namespace sys {

int Spawn(const std::string& program, const std::vector<std::string>& args) {
  if (program.empty()) return -1;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = program.find('/') == std::string::npos
                     ? posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ)
                     : posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    // posix_spawn returns its error rather than setting errno, and callers read errno.
    errno = rc;
    return -1;
  }
  return static_cast<int>(pid);
}

int WaitProcess(int pid) {
  if (pid <= 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // A process ended by a signal gives -1, as a failed wait does.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool IsWebLink(const std::string& url) {
  std::string scheme;
  const size_t colon = url.find("://");
  if (colon == std::string::npos) return false;
  for (size_t i = 0; i < colon; ++i) scheme += static_cast<char>(tolower(static_cast<unsigned char>(url[i])));
  if (scheme != "http" && scheme != "https") return false;
  if (url.size() == colon + 3) return false;
  for (unsigned char c : url) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

LinkOpen OpenLink(const std::string& url, const std::string& program) {
  if (!IsWebLink(url)) return LinkOpen::kNotWebLink;
  const int pid = Spawn(program.empty() ? "xdg-open" : program, {url});
  if (pid <= 0) return errno == ENOENT || errno == EACCES ? LinkOpen::kNoOpener : LinkOpen::kFailed;
  // Nobody waits for the opener; reap it so it does not linger as a zombie.
  std::thread([pid] { WaitProcess(pid); }).detach();
  return LinkOpen::kStarted;
}

}  // namespace sys
