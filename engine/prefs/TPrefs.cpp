/*
 * Holds a map from install key to slot lists in memory and moves it to and from one file as a
 * whole. Construction sets the cipher key and then loads; the bytes are either the old text form
 * starting with "<>", which is imported and followed by a save, or a sequence of tagged records.
 * Getters and setters work on the list of the current install key. Changes reach the file when
 * Save runs, and Save rebuilds the records of every install in the map, so values of the other
 * installs are carried along.
 */
#include "engine/prefs/TPrefs.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/files/TFile.h"
#include "engine/prefs/CipherBuffer.h"
#include "engine/services/Settings.h"
#include "engine/xml/TXmlNode.h"

namespace {

constexpr const char* kInstallFile = "install.txt";

// Builds the value byte by byte, so neither the machine's byte order nor alignment matters: 01 02
// 00 00 gives 0x201. The top byte is widened to unsigned first, because a byte of 128 or more
// shifted by 24 does not fit a signed int.
uint32_t ReadLe32(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

uint16_t ReadLe16(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

// Inverse of the two readers: lowest byte first, bits beyond `bytes` bytes dropped. PutLe(&out,
// 258, 2) appends 02 01.
void PutLe(std::string* out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Text up to the first zero byte (or all of it when there is none).
TString TextOf(const std::string& bytes) { return TString(bytes.c_str(), static_cast<unsigned>(std::strlen(bytes.c_str()))); }

TString Lower(TString text) {
  text.ToLower();
  return text;
}

// Whole content of a logical file; false when it does not open.
bool ReadWholeFile(const TString& name, std::string* out) {
  TFile file;
  if (!file.Open(name, 0)) return false;
  const int size = file.GetSize();
  out->assign(static_cast<size_t>(size > 0 ? size : 0), '\0');
  // Cuts the buffer to what was really read; a failed read leaves it empty. An empty file still
  // answers true, and Load depends on telling it from one that does not open.
  if (size > 0) out->resize(static_cast<size_t>(std::max(0, file.Read(out->data(), size))));
  return true;
}

// Checksum of the legacy file's inner text: every byte, taken as a signed
// 8-bit number, shifted into its place in a 32-bit word and XOR-ed in.
int32_t LegacyChecksum(const std::string& text) {
  // "abcde" gives 0x64636261 from its first four bytes, then 'e' (0x65) lands on 'a' (0x61) and
  // the result is 0x64636204. A byte of 0x80 or more is sign-extended, so it also flips all bits
  // above its own place.
  uint32_t sum = 0;
  for (size_t i = 0; i < text.size(); ++i)
    sum ^= static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(text[i]))) << (8 * (i % 4));
  return static_cast<int32_t>(sum);
}

// One record read from a buffer; the payload is deciphered except for "USER".
struct Record {
  char tag = 0;
  std::string payload;
};

// Reads the record at *pos; false (and *pos unchanged) when it is damaged.
bool ReadRecord(TCipher& cipher, const char* data, size_t size, size_t* pos, Record* rec) {
  if (size - *pos < 8) return false;
  const char* head = data + *pos;
  const uint32_t length = ReadLe32(head + 4);
  // The header is known to be present here, so the unsigned subtraction cannot wrap. The cap also
  // keeps the length within the int that DecipherBytes takes.
  if (length == 0 || length > TPrefs::kMaxRecordLength || size - *pos - 8 < length) return false;
  rec->tag = head[0];
  if (rec->tag == 'U')
    rec->payload.assign(head + 8, length);
  else
    rec->payload = DecipherBytes(cipher, head + 8, static_cast<int>(length));
  // A payload that deciphers to nothing counts as damage; *pos moves on only after this last
  // check.
  if (rec->payload.empty()) return false;
  *pos += 8 + length;
  return true;
}

}  // namespace

// The order matters: Load deciphers with mCipher, opens mFileName and falls back on mInstallKey,
// so all three have to be set before it runs.
TPrefs::TPrefs(bool writeEnabled) : mWriteEnabled(writeEnabled) {
  mKeyText = GetConfig("encryptionkey");
  if (mKeyText.IsEmpty()) LogMessage("ERROR: No encryption key set before TPrefs construction!\n");
  mCipher.SetKey(mKeyText);
  mFileName = "user:prefs.dat";
  mInstallKey = GetConfig("installkey");
  if (mInstallKey.IsEmpty()) mInstallKey = "unknown";
  Load();
  Current();
}

// Looks the install up without creating it, which Current() would do and a const getter must not.
const TPrefs::SlotList* TPrefs::CurrentOrNull() const {
  const auto it = mInstalls.find(mInstallKey);
  return it == mInstalls.end() ? nullptr : &it->second;
}

int TPrefs::GetUserCount() const {
  const SlotList* slots = CurrentOrNull();
  // Slot 0 belongs to the installation and is not counted: three slots mean two users.
  return slots && !slots->empty() ? static_cast<int>(slots->size()) - 1 : 0;
}

TString TPrefs::GetString(int user, const TString& name, const TString& defaultValue) const {
  const SlotList* slots = CurrentOrNull();
  if (!slots || user < -1 || user + 1 >= static_cast<int>(slots->size())) return defaultValue;
  const Slot& slot = (*slots)[static_cast<size_t>(user + 1)];
  const auto it = slot.find(name);
  return it == slot.end() ? defaultValue : TextOf(it->second);
}

int TPrefs::GetInt(int user, const TString& name, int defaultValue) const {
  // The default travels as text through GetString. A stored value that is not a number therefore
  // reads as 0, not as the default.
  return std::atoi(GetString(user, name, TString::Format("%d", defaultValue)).CStr());
}

void TPrefs::SetString(int user, const TString& name, const TString& value, bool save) {
  // Slots past the file's limit could be written but never read back.
  if (user < -1 || user + 1 > static_cast<int>(kMaxSlotIndex)) {
    LogMessage("TPrefs: user %d is outside the store\n", user);
    return;
  }
  SlotList& slots = Current();
  // Grows the list to reach the slot. Setting a value for user 2 in an empty list makes four
  // slots, so users 0 and 1 come into being without values.
  if (static_cast<int>(slots.size()) < user + 2) slots.resize(static_cast<size_t>(user + 2));
  slots[static_cast<size_t>(user + 1)][name] = value.CStr();
  if (save) Save();
}

void TPrefs::SetInt(int user, const TString& name, int value, bool save) {
  SetString(user, name, TString::Format("%d", value), save);
}

void TPrefs::RemoveUser(int user) {
  // User -1 is refused, so the installation-wide slot cannot be removed. The count is 0 for an
  // unknown install, which keeps erase away from an empty list.
  if (user < 0 || user >= GetUserCount()) return;
  SlotList& slots = Current();
  slots.erase(slots.begin() + user + 1);
}

void TPrefs::Load() {
  std::string install;
  const bool installExists = ReadWholeFile(kInstallFile, &install);
  const bool installEmpty = installExists && install.empty();
  // A filled install file overrides the configured key. An empty one leaves the choice to the
  // preference file, which names its own install.
  if (installExists && !install.empty()) mInstallKey = TextOf(install);
  // Keys are lower-cased here and wherever they are read from the file, so that map lookups match
  // whatever the case.
  mInstallKey = Lower(mInstallKey);
  Current();

  std::string bytes;
  if (!ReadWholeFile(mFileName, &bytes)) return;
  if (bytes.size() >= 2 && bytes[0] == '<' && bytes[1] == '>') {
    ImportLegacy(bytes, installExists, installEmpty);
    Save();
    return;
  }
  LoadRecords(bytes.data(), bytes.size(), installEmpty);
}

void TPrefs::LoadRecords(const char* data, size_t size, bool installFileEmpty) {
  size_t pos = 0;
  Record rec;
  // The first record must name the install that was current at saving time; anything else leaves
  // the store as it was.
  if (!ReadRecord(mCipher, data, size, &pos, &rec) || rec.tag != 'I') return;
  TString receiver = Lower(TextOf(rec.payload));
  if (installFileEmpty) mInstallKey = receiver;
  Current();
  size_t slot = 0;
  // Reading stops at the first damaged or unknown record, and what was stored up to there is kept.
  // An install record directs the following values to its list, a "USER" record picks the slot.
  while (ReadRecord(mCipher, data, size, &pos, &rec)) {
    if (rec.tag == 'I') {
      receiver = Lower(TextOf(rec.payload));
    } else if (rec.tag == 'U') {
      if (rec.payload.size() < 2) break;
      slot = ReadLe16(rec.payload.data());
      if (slot > kMaxSlotIndex) break;
      SlotList& slots = mInstalls[receiver];
      if (slots.size() < slot + 1) slots.resize(slot + 1);
    } else if (rec.tag == 'K') {
      if (rec.payload.size() < 2) break;
      const size_t nameSize = ReadLe16(rec.payload.data());
      // The announced name must fit behind its 2-byte size, or the substr calls below would start
      // past the end.
      if (nameSize + 2 > rec.payload.size()) break;
      // Name and value are taken by length; a missing terminator is tolerated.
      const TString name = TextOf(rec.payload.substr(2, nameSize));
      const std::string value = TextOf(rec.payload.substr(2 + nameSize)).CStr();
      // A value before any "USER" record of its install goes to that install's slot 0.
      SlotList& slots = mInstalls[receiver];
      if (slots.size() < slot + 1) slots.resize(slot + 1);
      slots[slot][name] = value;
    } else {
      break;
    }
  }
}

void TPrefs::ImportLegacy(const std::string& text, bool installFileExists, bool installFileEmpty) {
  TXmlNode file;
  file.LoadString(text.c_str());
  TXmlNode inner;
  TXmlNode* doc = &file;
  if (!mKeyText.IsEmpty()) {
    // With a key set, data1 holds the enciphered document and data2 its checksum as decimal text.
    // Without one, the file itself is the document.
    TXmlNode* data1 = file.FindChild("data1");
    TXmlNode* data2 = file.FindChild("data2");
    if (!data1 || !data2) return;
    TString sealed, sum;
    data1->GetAttribute(sealed, "data");
    data2->GetAttribute(sum, "data");
    const TString plain = mCipher.DecryptText(sealed);
    const std::string plainBytes(plain.CStr(), static_cast<size_t>(plain.Length()));
    if (plain.IsEmpty() || LegacyChecksum(plainBytes) != std::atoi(sum.CStr())) return;
    inner.LoadString(plain.CStr());
    doc = &inner;
  }

  TString name;
  TXmlNode* child = nullptr;
  bool first = true;
  doc->ResetChildIterator();
  while (doc->NextChild(&name, &child)) {
    if (name != "install") continue;
    TString key;
    child->GetAttribute(key, "zninstallkey");
    key = Lower(key);
    // Only the first install element can become the current one, and only when the install file is
    // present but empty.
    if (first && installFileExists && installFileEmpty) mInstallKey = key;
    first = false;
    SlotList& slots = mInstalls[key];
    TString slotName, attrName, attrValue;
    TXmlNode* slotNode = nullptr;
    size_t index = 0, dropped = 0;
    child->ResetChildIterator();
    while (child->NextChild(&slotName, &slotNode)) {
      // The records keep slot numbers up to kMaxSlotIndex; more would be lost
      // on the next save without a word.
      if (index > kMaxSlotIndex) {
        ++dropped;
        continue;
      }
      slots.resize(index + 1);
      slotNode->ResetAttributeIterator();
      while (slotNode->NextAttribute(&attrName, &attrValue)) slots[index][attrName] = attrValue.CStr();
      ++index;
    }
    if (dropped > 0)
      LogMessage("Legacy preferences of install %s: %zu profiles past the %u kept were dropped", key.CStr(),
                 dropped, kMaxSlotIndex);
  }
  Current();
}

std::string TPrefs::BuildRecords() {
  std::string out;
  // Writes tag, 4-byte length and enciphered payload. The length is that of the enciphered bytes,
  // which padding makes longer than the plain ones.
  const auto addEnciphered = [&](const char* tag, const std::string& plain) {
    const std::string sealed = EncipherBytes(mCipher, plain.data(), static_cast<int>(plain.size()));
    out.append(tag, 4);
    PutLe(&out, static_cast<uint32_t>(sealed.size()), 4);
    out += sealed;
  };
  const auto keyBytes = [](const TString& key) { return std::string(key.CStr(), key.Length() + 1u); };

  // LoadRecords takes this leading record as the current install's key. The loop then names each
  // install again before its slots, the current one included.
  addEnciphered("IKEY", keyBytes(mInstallKey));
  for (const auto& [key, slots] : mInstalls) {
    addEnciphered("IKEY", keyBytes(key));
    for (size_t i = 0; i < slots.size(); ++i) {
      out.append("USER", 4);
      PutLe(&out, 2, 4);
      PutLe(&out, static_cast<uint32_t>(i), 2);
      for (const auto& [name, value] : slots[i]) {
        std::string plain;
        // The stored size counts the name's zero byte. Name "vol" with value "7" becomes 04 00 'v'
        // 'o' 'l' 00 '7' 00, and the reader finds the value at offset 2 + 4.
        PutLe(&plain, static_cast<uint32_t>(name.Length() + 1), 2);
        plain.append(name.CStr(), name.Length() + 1u);
        plain.append(value.c_str(), value.size() + 1);
        addEnciphered("KVPR", plain);
      }
    }
  }
  return out;
}

void TPrefs::Save() {
  // With writing disabled the changes stay in memory and the file is left alone.
  if (!mWriteEnabled) return;
  const std::string bytes = BuildRecords();
  FileReplace(mFileName, bytes.data(), bytes.size());
}
