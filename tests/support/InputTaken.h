// Whether a program has taken the input sent to it: its main thread is asleep
// and none of its Unix sockets (its X connection among them) holds unread
// bytes. The game reads the pointer's position when it handles a click, not
// from the event, so a test must not move the pointer on before the game has
// handled the click it made; on a loaded machine that can take a while.
#pragma once

#include <dirent.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace testsupport {

// The inodes of the sockets the process holds open.
inline std::vector<uint64_t> SocketInodes(pid_t pid) {
  std::vector<uint64_t> inodes;
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = opendir(folder.c_str());
  if (!dir) return inodes;
  while (const dirent* entry = readdir(dir)) {
    char target[64] = {};
    const std::string link = folder + "/" + entry->d_name;
    const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    if (n > 0 && std::strncmp(target, "socket:[", 8) == 0) inodes.push_back(std::strtoull(target + 8, nullptr, 10));
  }
  closedir(dir);
  return inodes;
}

// Bytes waiting to be read on the Unix socket with this inode; 0 when it is
// not a Unix socket or the kernel does not say.
inline uint32_t UnixReadQueue(int diag, uint64_t inode) {
  struct {
    nlmsghdr header;
    unix_diag_req request;
  } ask{};
  ask.header.nlmsg_len = sizeof ask;
  ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  ask.header.nlmsg_flags = NLM_F_REQUEST;
  ask.request.sdiag_family = AF_UNIX;
  ask.request.udiag_states = ~0u;
  ask.request.udiag_ino = static_cast<uint32_t>(inode);
  ask.request.udiag_show = UDIAG_SHOW_RQLEN;
  ask.request.udiag_cookie[0] = ask.request.udiag_cookie[1] = ~0u;
  if (send(diag, &ask, sizeof ask, 0) != static_cast<ssize_t>(sizeof ask)) return 0;
  alignas(nlmsghdr) char answer[1024];
  const ssize_t n = recv(diag, answer, sizeof answer, 0);
  if (n <= 0) return 0;
  const auto* header = reinterpret_cast<const nlmsghdr*>(answer);
  if (!NLMSG_OK(header, static_cast<size_t>(n)) || header->nlmsg_type != SOCK_DIAG_BY_FAMILY) return 0;
  const auto* message = static_cast<const unix_diag_msg*>(NLMSG_DATA(header));
  int left = static_cast<int>(header->nlmsg_len) - NLMSG_LENGTH(sizeof *message);
  for (const auto* a = reinterpret_cast<const rtattr*>(message + 1); RTA_OK(a, left); a = RTA_NEXT(a, left)) {
    if (a->rta_type == UNIX_DIAG_RQLEN && RTA_PAYLOAD(a) >= sizeof(unix_diag_rqlen))
      return static_cast<const unix_diag_rqlen*>(RTA_DATA(a))->udiag_rqueue;
  }
  return 0;
}

// The state letter of the process's main thread ('R' running or runnable,
// 'S' asleep, ...); 0 when it is gone.
inline char MainThreadState(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return 0;
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : 0;
}

// True when the process is asleep with nothing unread on its sockets; also
// true when it is gone or cannot be looked at (nothing left to wait for).
inline bool InputTaken(pid_t pid) {
  if (pid <= 0) return true;
  const char state = MainThreadState(pid);
  if (state == 0) return true;
  if (state != 'S') return false;
  const int diag = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
  if (diag < 0) return true;
  bool empty = true;
  for (const uint64_t inode : SocketInodes(pid))
    if (UnixReadQueue(diag, inode) > 0) {
      empty = false;
      break;
    }
  close(diag);
  return empty;
}

}  // namespace testsupport
