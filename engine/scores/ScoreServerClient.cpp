// The online half of the high-score store: requests to the score server (or
// the local score-server library) and the reading of its XML answers.
//
// Answers are untrusted: they are size-capped by the HTTP client, parsed with
// the parser's own nesting limit, refused when the tree built is deeper than a
// real answer ever is, and anything malformed is a failed request with a text
// for the user, never more.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/Log.h"
#include "engine/scores/TZnHiscores.h"
#include "engine/scores/TZnHiscoresData.h"
#include "engine/xml/TXmlNode.h"

namespace {

constexpr const char* kVersion = "1.0";
constexpr const char* kNoConnection = "Unable to connect to server. Please try again later.";
constexpr const char* kRejectedLogin = "hiscore.error.invalidUsernameOrPassword";
// Counted from the document node, so hiscore, scores and score make a depth of 3.
constexpr int kMaxAnswerDepth = 32;

// Depth of the element tree below `node`, counted no further than `limit` + 1.
// It is measured on what the parser built, so text that only looks like markup
// (inside attribute values) counts for nothing.
int TreeDepth(TXmlNode& node, int limit) {
  // The limit shrinks by one per level and goes negative one level past it, which ends the
  // recursion however deep the tree is. With limit 2, a chain of four nested elements gives 1 + 1
  // + 1 + 0 = 3, just enough for the caller to see that it is too deep.
  if (limit < 0) return 0;
  int deepest = 0;
  TXmlNode* child = nullptr;
  // The iterator is kept in the node itself, so a measured tree has its iterators moved; readers
  // reset them before they walk a list.
  node.ResetChildIterator();
  while (node.NextChild(nullptr, &child)) {
    const int depth = 1 + TreeDepth(*child, limit - 1);
    if (depth > deepest) deepest = depth;
    if (deepest > limit) break;
  }
  return deepest;
}

// Enciphers the text with the store's cipher and encodes it as base64.
TString EncipherText(TCipher& cipher, const std::string& plain) {
  // The first Encrypt call has no buffer and returns the size needed; the second fills the buffer
  // and must return 0. A failure of either gives an empty string.
  const int size = static_cast<int>(plain.size());
  const int needed = cipher.Encrypt(plain.data(), size, nullptr, 0, true);
  if (needed <= 0) return TString();
  std::string out(static_cast<size_t>(needed), '\0');
  if (cipher.Encrypt(plain.data(), size, out.data(), needed, true) != 0) return TString();
  return TString(out.c_str());
}

// A whole decimal number of the int range; an absent value is 0. Text around
// the digits, or a value beyond the range, makes the answer a bad one.
bool ReadNumber(const TString& value, int* out) {
  const char* text = value.CStr();
  if (!*text) {
    *out = 0;
    return true;
  }
  // strtoll would skip leading blanks and accept a plus sign, so the first character is checked
  // here. A lone "-" gets past this line and is refused below, where end == text.
  if (!(*text == '-' || (*text >= '0' && *text <= '9'))) return false;
  // strtoll sets errno on overflow but does not clear it on success, so an old error would
  // otherwise refuse a good number.
  errno = 0;
  char* end = nullptr;
  const long long n = std::strtoll(text, &end, 10);
  // Parsing as long long lets 2147483648 be read exactly and then refused by the range test,
  // instead of being cut to an int. "12x" fails because end stops at the x.
  if (errno != 0 || end == text || *end != '\0' || n < INT_MIN || n > INT_MAX) return false;
  *out = static_cast<int>(n);
  return true;
}

}  // namespace

namespace {

// The parsed answer with its root "hiscore", or the reason it failed.
struct Answer {
  TXmlNode doc;
  // Points into doc's tree, so it is usable only as long as this Answer lives.
  TXmlNode* root = nullptr;
};

// The checks every answer passes: a "hiscore" root without "message" or
// "protocolError". Sets the user message from "message".
bool EnvelopeCheck(TZnHiscoresData& d, Answer* answer) {
  // Cleared first, so that a message from an earlier answer is not shown for this one.
  d.userMessage = TString();
  answer->doc.LoadString(d.lastAnswer.CStr());
  answer->root = answer->doc.FindChild("hiscore");
  if (!answer->root || TreeDepth(answer->doc, kMaxAnswerDepth) > kMaxAnswerDepth) {
    LogMessage("HiScore XML parsing error!\n");
    d.answerUnreadable = true;
    return false;
  }
  // A message makes the answer a failure even if a list came with it. The answer counts as
  // readable, as the server did explain itself.
  if (TXmlNode* message = answer->root->FindChild("message")) {
    d.userMessage = message->GetText();
    LogMessage("HiScore User Message: %s\n", d.userMessage.CStr());
    return false;
  }
  // This text goes to the log only. userMessage stays empty, so PutError falls back to a general
  // text.
  if (TXmlNode* error = answer->root->FindChild("protocolError")) {
    LogMessage("HiScore Protocol Error: %s\n", error->GetText().CStr());
    return false;
  }
  return true;
}

bool ReadScoresAnswer(TZnHiscoresData& d) {
  // The old list goes before the answer is checked, so after a failed request the store holds no
  // server rows and no own row.
  d.serverScores.entries.clear();
  d.ownServerIndex = -1;
  Answer answer;
  if (!EnvelopeCheck(d, &answer)) return false;
  TXmlNode* scores = answer.root->FindChild("scores");
  if (!scores) {
    LogMessage("HiScores parsed incorrectly\n");
    d.answerUnreadable = true;
    return false;
  }
  TString name;
  TXmlNode* node = nullptr;
  scores->ResetChildIterator();
  while (scores->NextChild(&name, &node)) {
    if (name != "score") continue;
    ScoreEntry e;
    e.name = Attr(node, "name");
    e.gameData = Attr(node, "data");
    e.serverData = Attr(node, "serverData");
    e.version = Attr(node, "ver");
    e.guid = Attr(node, "guid");
    e.loaded = Attr(node, "anonymous") == "true" ? 1 : 0;
    // One bad number drops the whole list, so callers never see part of it. A missing score or
    // rank reads as 0 and is accepted.
    if (!ReadNumber(Attr(node, "score"), &e.score) || !ReadNumber(Attr(node, "rank"), &e.rank)) {
      LogMessage("HiScores parsed incorrectly\n");
      d.serverScores.entries.clear();
      d.ownServerIndex = -1;
      d.answerUnreadable = true;
      return false;
    }
    // Taken before the row is added, when the size equals the index the row is about to get. With
    // several rows marked as the account's, the first one counts.
    if (d.ownServerIndex < 0 && Attr(node, "account") == "true")
      d.ownServerIndex = static_cast<int>(d.serverScores.entries.size());
    d.serverScores.entries.push_back(std::move(e));
  }
  return true;
}

bool ReadTablesAnswer(TZnHiscoresData& d) {
  // A failed answer leaves no tables, and ReadAnswer uses that empty list to explain a later
  // failed score request.
  d.serverTables.clear();
  Answer answer;
  if (!EnvelopeCheck(d, &answer)) return false;
  TXmlNode* tables = answer.root->FindChild("tables");
  if (!tables) {
    d.answerUnreadable = true;
    return false;
  }
  TString name;
  TXmlNode* node = nullptr;
  tables->ResetChildIterator();
  while (tables->NextChild(&name, &node))
    if (name == "table") d.serverTables.push_back({Attr(node, "table"), Attr(node, "name")});
  return true;
}

// Prefers the given message, then the default error from "::hiscore.xml", then the built-in
// no-connection text.
void PutError(const TZnHiscoresData& d, const TString& message, char* buffer, int size) {
  if (!message.IsEmpty())
    CopyOut(message, buffer, size);
  else
    CopyOut(d.defaultError.IsEmpty() ? TString(kNoConnection) : d.defaultError, buffer, size);
}

// The score document for one local row, as the server expects it.
std::string ScoreDocument(const TZnHiscoresData& d, const ScoreEntry& e, const char* name, const char* password) {
  TXmlNode score("score");
  score.SetAttribute("guid", e.guid.CStr());
  const bool hasName = name && *name;
  if (password && *password) {
    if (hasName) score.SetAttribute("name", name);
    score.SetAttribute("password", password);
  } else if (hasName) {
    score.SetAttribute("name", name);
  }
  score.SetAttribute("type", d.scoreType.CStr());
  if (!d.gameName.IsEmpty()) score.SetAttribute("game", d.gameName.CStr());
  score.SetAttribute("score", e.score);
  if (!e.gameData.IsEmpty()) score.SetAttribute("data", e.gameData.CStr());
  if (!e.version.IsEmpty()) score.SetAttribute("ver", e.version.CStr());
  std::string text = std::string("<?xml version=\"1.0\"?>\n") + score.ToString().CStr();
  // serverData is XML already, so it is spliced in as text before the last closing tag; set as an
  // attribute it would become a quoted value instead of child elements. Text without that closing
  // tag is left as it is.
  if (!e.serverData.IsEmpty()) {
    const size_t close = text.rfind("</score>");
    if (close != std::string::npos) text = text.substr(0, close) + e.serverData.CStr() + "</score>";
  }
  return text;
}

// Sets the address and the fields that all requests share; the caller adds its own fields and then
// starts either the library or the HTTP client. The form is filled even when the library takes the
// request, which gets its values as arguments instead.
void BeginRequest(TZnHiscoresData& d, const char* action) {
  d.http->SetUrl(d.serverAddress.CStr(), false, nullptr);
  d.http->AddField("lang", d.language.CStr());
  d.http->AddField("ver", kVersion);
  if (std::strcmp(action, "submit") == 0) {
    d.http->AddField("game", d.gameName.CStr());
    d.http->AddField("action", action);
  } else {
    d.http->AddField("action", action);
    d.http->AddField("game", d.gameName.CStr());
  }
  // Forgets a library failure of the previous request, which PollServer would otherwise report for
  // this one. Callers set the flag only after this.
  d.libraryRequestFailed = false;
}

}  // namespace

void TZnHiscores::RequestTables() {
  TZnHiscoresData& d = *mData;
  BeginRequest(d, "tables");
  if (d.library.IsLoaded())
    d.libraryRequestFailed = !d.library.RequestCategoryInformation(d.gameName.CStr());
  else
    d.http->Start(TSimpleHttp::kNoCacheWrite);
  // PollServer picks the reader for the answer by this kind. Only one kind is kept, so a request
  // should be polled to its end before the next one starts.
  d.requestKind = TZnHiscoresData::kTables;
}

int TZnHiscores::GetTableCount() const { return static_cast<int>(mData->serverTables.size()); }

bool TZnHiscores::GetTableName(int index, char* buffer, int size) const {
  if (!buffer || index < 0 || index >= GetTableCount()) return false;
  CopyOut(mData->serverTables[static_cast<size_t>(index)].table, buffer, size);
  return true;
}

void TZnHiscores::RequestScores(int tableIndex) {
  TZnHiscoresData& d = *mData;
  BeginRequest(d, "get");
  d.http->AddField("type", d.scoreType.CStr());
  // An index outside the received tables is not an error: the request then goes out without a
  // table field, and the library gets null for it.
  const bool validTable = tableIndex >= 0 && tableIndex < GetTableCount();
  const TString table = validTable ? d.serverTables[static_cast<size_t>(tableIndex)].table : TString();
  if (validTable) d.http->AddField("table", table.CStr());
  d.http->AddField("numScores", kMaxLocalScores);
  if (!d.accountUser.IsEmpty()) d.http->AddField("username", d.accountUser.CStr());
  if (d.library.IsLoaded())
    d.libraryRequestFailed =
        !d.library.RequestScores(d.gameName.CStr(), d.scoreType.CStr(), validTable ? table.CStr() : nullptr,
                                 d.accountUser.IsEmpty() ? nullptr : d.accountUser.CStr());
  else
    d.http->Start(TSimpleHttp::kNoCacheWrite);
  d.requestKind = TZnHiscoresData::kScores;
}

bool TZnHiscores::SubmitScore(const char* name, const char* password, bool remember) {
  TZnHiscoresData& d = *mData;
  ScoreTable* table = d.CurrentTable();
  // Rows are kept best first, so the first unsubmitted row of the player is the best one not yet
  // sent. Without one, nothing is requested and the remembered accounts stay as they are. The
  // pointer goes into the table, so the rows must not change before its last use below.
  const ScoreEntry* entry = nullptr;
  if (table)
    for (const ScoreEntry& e : table->entries)
      if (e.name == d.playerName && !e.submitted) {
        entry = &e;
        break;
      }
  if (!entry) return false;

  BeginRequest(d, "submit");
  d.http->AddField("score", EncipherText(d.cipher, ScoreDocument(d, *entry, name, password)).CStr());
  const bool hasPassword = password && *password;
  // Only a submission with a password names an account. Later score requests send this name, and
  // FindPlayerServer searches for it.
  d.accountUser = hasPassword && name ? name : "";
  if (d.library.IsLoaded())
    d.libraryRequestFailed = !d.library.SubmitScore(
        d.gameName.CStr(), d.scoreType.CStr(), name ? name : "", password ? password : "", entry->guid.CStr(),
        entry->version.CStr(), entry->gameData.CStr(), entry->score, d.keyText.CStr());
  else
    d.http->Start(TSimpleHttp::kNoCacheWrite);
  d.requestKind = TZnHiscoresData::kSubmit;

  // Changes the accounts in memory only; they reach the file with the next SaveLocal, such as the
  // one after an accepted submission.
  if (remember)
    d.accounts[d.playerName] = {d.playerName, name ? name : "", password ? password : ""};
  else
    d.accounts.erase(d.playerName);
  return true;
}

int TZnHiscores::PollServer(char* errorBuffer, int size, bool* hasScore) {
  TZnHiscoresData& d = *mData;
  const bool library = d.library.IsLoaded();
  // The library and the HTTP client share one scale here: 0 is running, 1 is done, anything else
  // has failed. The kPoll results differ from it, as kPollRunning is 1 and kPollDone is 0.
  const int status = library ? (d.libraryRequestFailed ? 2 : d.library.GetStatus()) : d.http->GetStatus();
  if (status == 0) return kPollRunning;
  d.answerUnreadable = false;
  const char* contents = status == 1 ? (library ? d.library.GetContents() : d.http->GetContents()) : nullptr;
  // The size limit set on the HTTP client does not cover the library, so its text is measured
  // here. strnlen looks at no more than one byte past the limit, and an answer of exactly
  // kMaxAnswerBytes still passes.
  if (!contents || (library && strnlen(contents, TZnHiscoresData::kMaxAnswerBytes + 1) > TZnHiscoresData::kMaxAnswerBytes)) {
    PutError(d, TString(), errorBuffer, size);
    return kPollFailed;
  }
  return ReadAnswer(d.requestKind, contents, errorBuffer, size, hasScore);
}

int TZnHiscores::ReadAnswer(int kind, const char* contents, char* errorBuffer, int size, bool* hasScore) {
  TZnHiscoresData& d = *mData;
  d.requestKind = kind;
  d.lastAnswer = contents;
  d.answerUnreadable = false;

  switch (d.requestKind) {
    case TZnHiscoresData::kScores:
      if (ReadScoresAnswer(d)) return kPollDone;
      // The raw answer is searched because EnvelopeCheck only logs a protocolError text. Either of
      // these two texts replaces a message the server sent.
      if (d.lastAnswer.Find("Missing required parameter: type") >= 0)
        d.userMessage = "Score request failed because game mode is not valid";
      else if (GetTableCount() < 1)
        d.userMessage = "Score request failed because no category information has been received yet";
      // With a message to show, the failure is explained, so LastAnswerUnreadable must not report
      // it as well.
      if (!d.userMessage.IsEmpty()) d.answerUnreadable = false;
      PutError(d, d.userMessage, errorBuffer, size);
      return kPollFailed;
    case TZnHiscoresData::kTables:
      if (ReadTablesAnswer(d)) return kPollDone;
      PutError(d, d.userMessage, errorBuffer, size);
      return kPollFailed;
    case TZnHiscoresData::kSubmit: {
      Answer answer;
      if (!EnvelopeCheck(d, &answer)) {
        PutError(d, d.userMessage, errorBuffer, size);
        // The server refused this login, so the remembered account is dropped and GetStoredAccount
        // no longer offers it.
        if (d.lastAnswer.Find(kRejectedLogin) >= 0) d.accounts.erase(d.playerName);
        return kPollFailed;
      }
      const bool medals = answer.root->FindChild("medals") != nullptr;
      // An accepted score marks all rows of the player in the current table, not just the one
      // sent, so the lower ones are not submitted after it. The table and the player name are
      // those set now, so neither should change while a submission runs. An answer with medals
      // leaves the rows unsubmitted.
      if (!medals) {
        if (ScoreTable* table = d.CurrentTable())
          for (ScoreEntry& e : table->entries)
            if (e.name == d.playerName) e.submitted = 1;
        SaveLocal();
      }
      if (hasScore) *hasScore = !medals && answer.root->FindChild("score") != nullptr;
      return kPollDone;
    }
    default:
      return kPollDone;
  }
}

bool TZnHiscores::LastAnswerUnreadable() const {
  return mData->answerUnreadable;
}

bool TZnHiscores::FindPlayerServer(int* score, int* rank, char* gameData, int size) const {
  const TZnHiscoresData& d = *mData;
  const std::vector<ScoreEntry>& server = d.serverScores.entries;
  const auto give = [&](const ScoreEntry& e) {
    if (score) *score = e.score;
    if (rank) *rank = e.rank;
    CopyOut(e.gameData, gameData, size);
    return true;
  };
  // A row that the server marked as the account's own is taken without comparing names or guids.
  if (d.ownServerIndex >= 0 && d.ownServerIndex < static_cast<int>(server.size()))
    return give(server[static_cast<size_t>(d.ownServerIndex)]);

  // Without a marked row, the name to look for is the remembered account's, else that of the last
  // submission with a password, else the player's name.
  TString account = d.playerName;
  if (const auto it = d.accounts.find(d.playerName); it != d.accounts.end())
    account = it->second.name;
  else if (!d.accountUser.IsEmpty())
    account = d.accountUser;
  const ScoreTable* local = d.CurrentTable();
  if (!local) return false;
  for (const ScoreEntry& s : server) {
    if (s.name != account) continue;
    for (const ScoreEntry& l : local->entries) {
      // Local rows are sorted best first, so once one is below the server's score no later row can
      // be its source. With local scores 100, 90, 80 and a server score of 90, the search compares
      // the guids of 100 and 90 and stops at 80.
      if (l.score < s.score) break;
      // The name alone is not enough; the row must also carry the guid of a local one.
      if (l.guid == s.guid) return give(s);
    }
  }
  return false;
}
