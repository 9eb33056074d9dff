// The local half of the high-score store: tables, accounts and their file.
#include "engine/scores/TZnHiscores.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/Log.h"
#include "engine/files/TFile.h"
#include "engine/platform/TPlatform.h"
#include "engine/prefs/CipherBuffer.h"
#include "engine/scores/TZnHiscoresData.h"
#include "engine/services/Settings.h"
#include "engine/xml/TXmlNode.h"
#include "platform/sys/SecretBox.h"

namespace {

constexpr const char* kFileName = "user:hiscore.dat";
constexpr const char* kDeclaration = "<?xml version=\"1.0\"?>\n";
// Used when no "hiscoreserver.txt" names another address.
constexpr const char* kDefaultServerAddress = "http://scores.vantorel.invalid/hiscore";

// XOR of the data taken as little-endian 32-bit words (a short last word padded with zeros).
uint32_t FileChecksum(const char* data, size_t size) {
  uint32_t sum = 0;
  // Byte i lands in bits 8 * (i % 4) and up. The bytes 01 02 03 04 05 give 0x04030201 ^ 0x00000005
  // = 0x04030204.
  for (size_t i = 0; i < size; ++i) sum ^= static_cast<uint32_t>(static_cast<unsigned char>(data[i])) << (8 * (i % 4));
  return sum;
}

ScoreEntry ReadRow(TXmlNode* row) {
  ScoreEntry e;
  // atoi turns missing or unreadable text into 0, so a damaged number does not stop the load. The
  // rank is taken as stored until InsertScore ranks the table again.
  e.rank = std::atoi(Attr(row, "rank").CStr());
  e.score = std::atoi(Attr(row, "score").CStr());
  e.submitted = std::atoi(Attr(row, "submit").CStr()) > 0 ? 1 : 0;
  e.guid = Attr(row, "guid");
  e.name = Attr(row, "name");
  e.gameData = Attr(row, "gameData");
  e.serverData = Attr(row, "serverData");
  e.version = Attr(row, "version");
  e.loaded = 1;
  return e;
}

void SetIfNotEmpty(TXmlNode* node, const char* name, const TString& value) {
  if (!value.IsEmpty()) node->SetAttribute(name, value.CStr());
}

}  // namespace

void CopyOut(const TString& text, char* buffer, int size) {
  // One byte is kept for the terminator, so "abcdef" in a buffer of 4 becomes "abc". A null buffer
  // or a size below 1 writes nothing, which lets callers pass on outputs that nobody asked for.
  if (!buffer || size <= 0) return;
  const int n = std::min(text.Length(), size - 1);
  std::memcpy(buffer, text.CStr(), static_cast<size_t>(n));
  buffer[n] = 0;
}

TZnHiscores::TZnHiscores(bool saveEnabled) : mData(std::make_unique<TZnHiscoresData>()) {
  TZnHiscoresData& d = *mData;
  d.keyText = GetConfig("encryptionkey");
  if (d.keyText.IsEmpty()) LogMessage("ERROR: No encryption key set before TZnHiscores construction!\n");
  d.saveEnabled = saveEnabled;
  // Has to come before LoadLocal, which deciphers the file with this key.
  d.cipher.SetKey(d.keyText);
  // Stands unless ReadServerFile, the last step here, finds another address.
  d.serverAddress = kDefaultServerAddress;
  net::Limits limits;
  limits.maxAnswerBytes = TZnHiscoresData::kMaxAnswerBytes;
  d.http->SetLimits(limits);
  d.gameName = GetConfig("gamename");
  d.version = GetConfig("version");
  LoadLocal();
  d.library.Load();
  LoadLanguage();
  ReadServerFile();
}

// Defined here because the header only declares TZnHiscoresData, and unique_ptr needs the complete
// type to delete it. Nothing is saved at this point; AddScore and an accepted submission save as
// they happen.
TZnHiscores::~TZnHiscores() = default;

const TString& TZnHiscores::GetServerAddress() const { return mData->serverAddress; }

void TZnHiscores::LoadLanguage() {
  TZnHiscoresData& d = *mData;
  d.languageFixed = false;
  d.defaultError = TString();
  TXmlNode doc;
  doc.LoadFile("::hiscore.xml");
  TXmlNode* root = doc.FindChild("hiscore");
  if (!root) return;
  if (TXmlNode* lang = root->FindChild("language")) {
    d.language = lang->GetText();
    // From now on SetUserField ignores kLanguage, so the language in the file wins over the
    // game's.
    d.languageFixed = true;
  }
  if (TXmlNode* err = root->FindChild("defaulterror")) d.defaultError = err->GetText();
}

void TZnHiscores::ReadServerFile() {
  std::FILE* f = std::fopen("hiscoreserver.txt", "rb");
  if (!f) return;
  char line[512];
  if (std::fgets(line, sizeof line, f)) {
    // fgets keeps the line end, which would otherwise become part of the address. Only the first
    // line of the file is used.
    line[std::strcspn(line, "\r\n")] = 0;
    mData->serverAddress = line;
  }
  std::fclose(f);
}

void TZnHiscores::LoadLocal() {
  TFile file;
  if (!file.Open(kFileName, 0)) return;
  const int size = file.GetSize();
  if (size <= 8) return;
  std::string bytes(static_cast<size_t>(size), '\0');
  // Cut to what was really read. A failed read gives a negative count, which becomes 0 and is then
  // refused by LoadLocalBytes as too short.
  bytes.resize(static_cast<size_t>(std::max(0, file.Read(bytes.data(), size))));
  LoadLocalBytes(bytes.data(), bytes.size());
}

bool TZnHiscores::LoadLocalBytes(const char* data, size_t size) {
  TZnHiscoresData& d = *mData;
  // The image is the enciphered body followed by 8 bytes holding the enciphered checksum, so 8
  // bytes or fewer have no body. The upper bound keeps the body size within an int for the cast
  // below.
  if (size <= 8 || size > 0x7FFFFFF0u) return false;
  const size_t bodySize = size - 8;
  // The sum covers the body as enciphered, matching SaveLocal, so a damaged file is refused before
  // its body is deciphered or parsed.
  const uint32_t sum = FileChecksum(data, bodySize);
  const std::string trailer = DecipherBytes(d.cipher, data + bodySize, 8);
  uint32_t stored = 0;
  if (trailer.size() >= 4) std::memcpy(&stored, trailer.data(), 4);  // little-endian on every target we build
  if (trailer.size() < 4 || stored != sum) {
    LogMessage("HiScores: Checksum did not match! Ignoring saved score data.\n");
    return false;
  }
  const std::string text = DecipherBytes(d.cipher, data, static_cast<int>(bodySize));
  TXmlNode doc;
  // c_str ends the text at the zero that SaveLocal enciphered with it, leaving out any padding.
  doc.LoadString(text.c_str());

  TString name;
  TXmlNode* node = nullptr;
  doc.ResetChildIterator();
  // The file has no common root: user and score elements stand side by side, so the document's own
  // children are walked. Other names are skipped.
  while (doc.NextChild(&name, &node)) {
    if (name == "user") {
      ScoreAccount acc{Attr(node, "player"), Attr(node, "name"), TString()};
      // A password that does not open under this user's key is dropped, never taken as plain text.
      std::string plain;
      if (sys::UnprotectSecretText(Attr(node, "pass").CStr(), &plain)) acc.pass = plain.c_str();
      d.accounts[acc.player] = acc;
    } else if (name == "score") {
      ScoreTable table;
      table.name = Attr(node, "name");
      TString rowName;
      TXmlNode* row = nullptr;
      node->ResetChildIterator();
      while (node->NextChild(&rowName, &row))
        if (rowName == "row") table.entries.push_back(ReadRow(row));
      // A later table of the same name replaces an earlier one. The name is still intact when it
      // serves as the key, since the move happens in the assignment, after the lookup.
      if (!table.entries.empty()) d.localTables[table.name] = std::move(table);
    }
  }
  return true;
}

void TZnHiscores::SaveLocal() {
  TZnHiscoresData& d = *mData;
  if (!d.saveEnabled) return;
  std::string text = kDeclaration;
  for (const auto& [player, acc] : d.accounts) {
    TXmlNode user("user");
    user.SetAttribute("player", acc.player.CStr());
    user.SetAttribute("name", acc.name.CStr());
    std::string sealed;
    // When sealing fails, the account is still written with its player and name, so only the
    // password has to be entered again.
    if (!acc.pass.IsEmpty() && !sys::ProtectSecretText(acc.pass.CStr(), &sealed))
      LogMessage("HiScores: the account password cannot be protected and is not kept\n");
    user.SetAttribute("pass", sealed.c_str());
    text += user.ToString().CStr();
  }
  for (const auto& [tableName, table] : d.localTables) {
    TXmlNode score("score");
    score.SetAttribute("name", tableName.CStr());
    for (const ScoreEntry& e : table.entries) {
      TXmlNode* row = score.AddChild("row");
      row->SetAttribute("rank", e.rank);
      row->SetAttribute("score", e.score);
      row->SetAttribute("submit", e.submitted ? 1 : 0);
      SetIfNotEmpty(row, "guid", e.guid);
      SetIfNotEmpty(row, "name", e.name);
      SetIfNotEmpty(row, "gameData", e.gameData);
      SetIfNotEmpty(row, "serverData", e.serverData);
      SetIfNotEmpty(row, "version", e.version);
    }
    text += score.ToString().CStr();
  }

  // The + 1 takes in the terminating zero, which marks the end of the text when it is read back.
  std::string bytes = EncipherBytes(d.cipher, text.c_str(), static_cast<int>(text.size() + 1));
  const uint32_t sum = FileChecksum(bytes.data(), bytes.size());
  // Written lowest byte first, the order in which LoadLocalBytes copies them back into an integer.
  unsigned char sumBytes[4] = {static_cast<unsigned char>(sum), static_cast<unsigned char>(sum >> 8),
                               static_cast<unsigned char>(sum >> 16), static_cast<unsigned char>(sum >> 24)};
  // These 4 bytes have to come out as the 8-byte trailer that LoadLocalBytes splits off. They are
  // added after the sum is taken, as the sum covers the body alone.
  bytes += EncipherBytes(d.cipher, sumBytes, 4);
  FileReplace(kFileName, bytes.data(), bytes.size());
}

void TZnHiscores::SetUserField(int kind, const char* text) {
  TZnHiscoresData& d = *mData;
  const TString value = text ? text : "";
  if (kind == kLanguage) {
    if (!d.languageFixed) d.language = value;
  } else if (kind == kPlayerName) {
    d.playerName = value;
    // The account name belonged to the previous player and must not be used to find the new one's
    // server row.
    d.accountUser = TString();
  } else if (kind == kScoreType) {
    d.scoreType = value;
  }
}

void TZnHiscores::AddScore(int score, bool onePerPlayer, const char* gameData, const char* serverData) {
  TZnHiscoresData& d = *mData;
  ScoreEntry e;
  // Only a starting value, as InsertScore ranks the whole table after placing the row.
  e.rank = 1;
  e.score = score;
  e.name = d.playerName;
  e.gameData = gameData ? gameData : "";
  e.serverData = serverData ? serverData : "";
  e.version = d.version;
  e.loaded = 1;
  e.guid = MakeUniqueId();
  // The first score of a type creates its table here; the name is set each time because a new
  // table has none.
  ScoreTable& table = d.localTables[d.scoreType];
  table.name = d.scoreType;
  InsertScore(&table, std::move(e), onePerPlayer);
  SaveLocal();
}

int TZnHiscores::GetScoreCount(bool local) const {
  if (!local) return static_cast<int>(mData->serverScores.entries.size());
  const ScoreTable* table = mData->CurrentTable();
  return table ? static_cast<int>(table->entries.size()) : 0;
}

bool TZnHiscores::GetScore(bool local, int index, int* rank, char* name, unsigned nameSize, unsigned char* flag,
                           int* score, char* gameData, int gameDataSize) const {
  const ScoreTable* table = local ? mData->CurrentTable() : &mData->serverScores;
  if (!table || index < 0 || index >= static_cast<int>(table->entries.size())) return false;
  const ScoreEntry& e = table->entries[static_cast<size_t>(index)];
  if (rank) *rank = e.rank;
  // Limited to the largest int, as a bigger unsigned size would turn negative in the cast and
  // CopyOut would then write nothing.
  CopyOut(e.name, name, static_cast<int>(std::min(nameSize, 0x7FFFFFFFu)));
  if (flag) *flag = e.loaded;
  if (score) *score = e.score;
  CopyOut(e.gameData, gameData, gameDataSize);
  return true;
}

bool TZnHiscores::FindPlayerScore(int source, int* score, int* rank, char* gameData, int size) const {
  if (source == 0) return FindPlayerLocal(score, rank, gameData, size);
  if (source == 1) return FindPlayerServer(score, rank, gameData, size);
  return false;
}

bool TZnHiscores::FindPlayerLocal(int* score, int* rank, char* gameData, int size) const {
  const ScoreTable* table = mData->CurrentTable();
  if (!table) return false;
  for (const ScoreEntry& e : table->entries) {
    // Rows are best first, so the first match is the player's best unsubmitted score. When none is
    // left, the outputs stay untouched.
    if (e.name != mData->playerName || e.submitted) continue;
    if (score) *score = e.score;
    if (rank) *rank = e.rank;
    CopyOut(e.gameData, gameData, size);
    return true;
  }
  return false;
}

bool TZnHiscores::GetStoredAccount(TString* name, TString* password) const {
  // Accounts are keyed by the player name in the game, which may differ from the account name
  // returned.
  const auto it = mData->accounts.find(mData->playerName);
  if (it == mData->accounts.end()) return false;
  if (name) *name = it->second.name;
  if (password) *password = it->second.pass;
  return true;
}
