/*
 * Answers score requests from tables kept in memory, or with a deliberately bad reply when a test
 * has asked for one. A request reaches Answer on the HTTP server's thread, which picks a canned
 * body or reads the query and dispatches on its action; a submitted score goes on to Submit, which
 * deciphers it, checks the account and adds a row that later "get" requests list. One mutex guards
 * all of this state against the test's own thread.
 */
#include "ScoreProtocolServer.h"

#include <algorithm>

#include "engine/crypto/TCipher.h"
#include "engine/xml/TXmlNode.h"

namespace {

std::string Envelope(const std::string& inner) {
  return "<?xml version=\"1.0\"?>\n<hiscore>" + inner + "</hiscore>";
}

}  // namespace

ScoreProtocolServer::ScoreProtocolServer(const std::string& keyText)
    : mKeyText(keyText), mHttp([this](const HttpRequestSeen& req) { return Answer(req); }) {}

void ScoreProtocolServer::SetMode(Mode mode) {
  std::lock_guard<std::mutex> guard(mLock);
  mMode = mode;
  // Dropping the raw body here makes the later of SetMode and SetRawAnswer win.
  mRaw = false;
}

void ScoreProtocolServer::SetRawAnswer(const std::string& body) {
  std::lock_guard<std::mutex> guard(mLock);
  mRawAnswer = body;
  mRaw = true;
}

void ScoreProtocolServer::AddAccount(const std::string& user, const std::string& password) {
  std::lock_guard<std::mutex> guard(mLock);
  mAccounts[user] = password;
}

void ScoreProtocolServer::AddRow(const std::string& type, const Row& row) {
  std::lock_guard<std::mutex> guard(mLock);
  // The lock is taken here and not in InsertRow, because Submit calls InsertRow while Answer
  // already holds it, and a std::mutex must not be locked twice by one thread.
  InsertRow(type, row);
}

// Rows stay ranked by score, a new one after those of the same score.
void ScoreProtocolServer::InsertRow(const std::string& type, const Row& row) {
  auto& rows = mRows[type];
  rows.push_back(row);
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.score > b.score; });
}

std::map<std::string, std::string> ScoreProtocolServer::LastSubmitted() const {
  std::lock_guard<std::mutex> guard(mLock);
  return mLastSubmitted;
}

HttpReply ScoreProtocolServer::Answer(const HttpRequestSeen& req) {
  std::lock_guard<std::mutex> guard(mLock);
  // A raw body goes before the mode. Of the modes, kNormal and kMedals alone get past the switch
  // to the real handling.
  if (mRaw) return {mRawAnswer};
  switch (mMode) {
    case Mode::kMessage:
      return {Envelope("<message>The server is resting</message>")};
    case Mode::kProtocolError:
      return {Envelope("<protocolError>bad version</protocolError>")};
    case Mode::kMalformed:
      return {"<html><body>502 Bad Gateway"};
    case Mode::kOversized:
      return {Envelope(std::string(3u << 20, ' '))};
    case Mode::kDeep:
      return {std::string(100000, '<') + "a>"};
    case Mode::kStall:
      return {Envelope("<tables/>"), 60000};
    default:
      break;
  }
  const size_t q = req.target.find('?');
  std::map<std::string, std::string> fields;
  // If a field is repeated the last one counts. Without a "?" there are no fields, so the request
  // ends as an unknown action.
  for (const auto& [k, v] : ParseQuery(q == std::string::npos ? "" : req.target.substr(q + 1))) fields[k] = v;
  const std::string action = fields["action"];
  if (action == "tables")
    return {
        Envelope("<tables><table table=\"all\" name=\"All time\"/><table table=\"week\" name=\"This "
                 "week\"/></tables>")};
  if (action == "get") {
    if (fields["type"].empty())
      return {Envelope("<protocolError>Missing required parameter: type</protocolError>")};
    std::string list;
    int rank = 0;
    // Rank is the position in the sorted list, so scores 90, 77, 77 get ranks 1, 2, 3. A type
    // without rows gives an empty list.
    for (const Row& r : mRows[fields["type"]]) {
      list += "<score name=\"" + r.name + "\" data=\"" + r.data + "\" guid=\"" + r.guid + "\" score=\"" +
              std::to_string(r.score) + "\" rank=\"" + std::to_string(++rank) + "\"" +
              (fields.count("username") && fields["username"] == r.name ? " account=\"true\"" : "") + "/>";
    }
    return {Envelope("<scores>" + list + "</scores>")};
  }
  if (action == "submit") return {Submit(fields)};
  return {Envelope("<protocolError>unknown action</protocolError>")};
}

std::string ScoreProtocolServer::Submit(const std::map<std::string, std::string>& fields) {
  const auto it = fields.find("score");
  if (it == fields.end()) return Envelope("<protocolError>no score</protocolError>");
  TCipher cipher;
  cipher.SetKey(mKeyText.c_str());
  const TString doc = cipher.DecryptText(it->second.c_str());
  TXmlNode root;
  root.LoadString(doc.CStr());
  TXmlNode* score = root.FindChild("score");
  if (!score) return Envelope("<protocolError>unreadable score</protocolError>");
  // Cleared only once a score element is found, so an unreadable document leaves the previous
  // submission in place.
  mLastSubmitted.clear();
  TString name, value;
  score->ResetAttributeIterator();
  while (score->NextAttribute(&name, &value)) mLastSubmitted[name.CStr()] = value.CStr();
  // An attribute name can't contain "<", so this key never collides with one.
  if (TXmlNode* extra = score->FindChild("extra")) mLastSubmitted["<extra>"] = extra->GetText().CStr();

  const std::string user = mLastSubmitted["name"];
  // The password is compared only if the document carries one. A refused score adds no row, but
  // its attributes can still be read through LastSubmitted.
  if (mLastSubmitted.count("password") && mAccounts[user] != mLastSubmitted["password"])
    return Envelope("<message>hiscore.error.invalidUsernameOrPassword</message>");
  InsertRow(mLastSubmitted["type"], {user, mLastSubmitted["guid"], mLastSubmitted["data"],
                                     std::atoi(mLastSubmitted["score"].c_str())});
  // The row is already stored at this point, so this mode changes only the reply.
  if (mMode == Mode::kMedals) return Envelope("<medals/>");
  return Envelope("<score rank=\"1\"/>");
}
