// The secret box on libsodium's secretbox (XSalsa20-Poly1305).
//
// Sealed form: the 4 bytes "VSB1", a 24-byte random nonce, then the
// authenticated ciphertext (16-byte tag and the plain bytes' length).
#include "platform/sys/SecretBox.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace sys {
namespace {

constexpr char kMagic[4] = {'V', 'S', 'B', '1'};
constexpr const char* kKeyFileName = "vantorel-secret.key";
constexpr size_t kHeader = sizeof(kMagic) + crypto_secretbox_NONCEBYTES;

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

struct KeyState {
  std::mutex lock;
  std::string folder;
  bool loaded = false;
  Key key{};
};

KeyState& State() {
  static KeyState state;
  return state;
}

std::string DefaultFolder() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return xdg;
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share";
  return ".";
}

// Makes every missing folder of `path`, private to the user.
void MakeFolders(const std::string& path) {
  for (size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
    mkdir(path.substr(0, at).c_str(), 0700);
    if (at == std::string::npos) break;
  }
}

bool ReadKey(const std::string& path, Key* key) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  unsigned char extra;
  const bool ok = read(fd, key->data(), key->size()) == static_cast<ssize_t>(key->size()) &&
                  read(fd, &extra, 1) == 0;
  close(fd);
  return ok;
}

// Writes a fresh key to a private temporary file and links it into place, so
// two programs starting together agree on one key and nobody reads half a file.
bool CreateKey(const std::string& path, Key* key) {
  Key fresh;
  randombytes_buf(fresh.data(), fresh.size());
  std::string temp = path + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  fchmod(fd, 0600);
  const bool written = write(fd, fresh.data(), fresh.size()) == static_cast<ssize_t>(fresh.size()) &&
                       fsync(fd) == 0;
  close(fd);
  if (written) link(temp.c_str(), path.c_str());  // fails when another program made it first
  unlink(temp.c_str());
  sodium_memzero(fresh.data(), fresh.size());
  return ReadKey(path, key);
}

// The user's key, read or made on first use. Caller holds the state lock.
const Key* UserKey() {
  KeyState& st = State();
  if (st.loaded) return &st.key;
  if (sodium_init() < 0) return nullptr;
  if (st.folder.empty()) st.folder = DefaultFolder();
  MakeFolders(st.folder);
  const std::string path = st.folder + "/" + kKeyFileName;
  // A key file that exists but cannot be read is left alone: replacing it would
  // lose every secret sealed under it.
  if (!ReadKey(path, &st.key) && (access(path.c_str(), F_OK) == 0 || !CreateKey(path, &st.key)))
    return nullptr;
  st.loaded = true;
  return &st.key;
}

}  // namespace

void SetSecretKeyFolder(const std::string& folder) {
  KeyState& st = State();
  std::lock_guard<std::mutex> guard(st.lock);
  st.folder = folder;
  st.loaded = false;
  sodium_memzero(st.key.data(), st.key.size());
}

std::string SecretKeyPath() {
  KeyState& st = State();
  std::lock_guard<std::mutex> guard(st.lock);
  return (st.folder.empty() ? DefaultFolder() : st.folder) + "/" + kKeyFileName;
}

bool ProtectSecret(const std::string& plain, std::string* sealed) {
  KeyState& st = State();
  std::lock_guard<std::mutex> guard(st.lock);
  const Key* key = UserKey();
  if (!key) return false;
  std::string out(kHeader + crypto_secretbox_MACBYTES + plain.size(), '\0');
  auto* bytes = reinterpret_cast<unsigned char*>(out.data());
  std::memcpy(bytes, kMagic, sizeof(kMagic));
  unsigned char* nonce = bytes + sizeof(kMagic);
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(bytes + kHeader, reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                        nonce, key->data());
  *sealed = std::move(out);
  return true;
}

bool UnprotectSecret(const std::string& sealed, std::string* plain) {
  if (sealed.size() < kHeader + crypto_secretbox_MACBYTES ||
      std::memcmp(sealed.data(), kMagic, sizeof(kMagic)) != 0)
    return false;
  KeyState& st = State();
  std::lock_guard<std::mutex> guard(st.lock);
  const Key* key = UserKey();
  if (!key) return false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(sealed.data());
  const size_t boxed = sealed.size() - kHeader;
  std::string out(boxed - crypto_secretbox_MACBYTES, '\0');
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(out.data()), bytes + kHeader, boxed,
                                 bytes + sizeof(kMagic), key->data()) != 0)
    return false;
  *plain = std::move(out);
  return true;
}

bool ProtectSecretText(const std::string& plain, std::string* sealedText) {
  std::string sealed;
  if (!ProtectSecret(plain, &sealed)) return false;
  const int variant = sodium_base64_VARIANT_ORIGINAL;
  std::string text(sodium_base64_encoded_len(sealed.size(), variant), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(sealed.data()),
                    sealed.size(), variant);
  text.resize(std::strlen(text.c_str()));
  *sealedText = std::move(text);
  return true;
}

bool UnprotectSecretText(const std::string& sealedText, std::string* plain) {
  if (sodium_init() < 0) return false;
  std::string sealed(sealedText.size(), '\0');
  size_t length = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(sealed.data()), sealed.size(), sealedText.c_str(),
                        sealedText.size(), nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
    return false;
  sealed.resize(length);
  return UnprotectSecret(sealed, plain);
}

}  // namespace sys
