/*
 * Makes random version-4 ids and picks one network interface's 6-byte address, by interface name
 * so that the kernel's listing order does not matter.
 */
#include "platform/sys/Sys.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <sys/random.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace sys {

void NewGuid(uint8_t out[16]) {
  size_t got = 0;
  while (got < 16) {
    // May give fewer bytes than asked, so the loop goes on at got; random_device fills what is
    // left after an error.
    const ssize_t n = getrandom(out + got, 16 - got, 0);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  if (got < 16) {
    std::random_device rd;
    for (size_t i = got; i < 16; ++i) out[i] = static_cast<uint8_t>(rd());
  }
  // Sets the version and variant bits: 0xB7 in byte 6 becomes 0x47, 0xFF in byte 8 becomes 0xBF.
  out[6] = static_cast<uint8_t>((out[6] & 0x0F) | 0x40);
  out[8] = static_cast<uint8_t>((out[8] & 0x3F) | 0x80);
}

bool HardwareAddress(uint8_t out[8]) {
  memset(out, 0, 8);
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  std::string bestName;
  bool found = false;
  for (const ifaddrs* it = list; it; it = it->ifa_next) {
    if (!it->ifa_addr || it->ifa_addr->sa_family != AF_PACKET || (it->ifa_flags & IFF_LOOPBACK)) continue;
    const auto* ll = reinterpret_cast<const sockaddr_ll*>(it->ifa_addr);
    if (ll->sll_halen != 6) continue;
    static const uint8_t kZero[6] = {};
    if (memcmp(ll->sll_addr, kZero, 6) == 0) continue;
    // Names compare as text, so eth10 comes before eth2.
    if (found && bestName <= it->ifa_name) continue;
    bestName = it->ifa_name;
    memcpy(out, ll->sll_addr, 6);
    found = true;
  }
  freeifaddrs(list);
  return found;
}

}  // namespace sys
