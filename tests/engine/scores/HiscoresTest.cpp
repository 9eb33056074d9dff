/*
 * Checks a high-score store against both of its partners: an enciphered file in the user folder
 * and a score server run by the test. The file tests share the store's cipher, so they can read
 * what it wrote and forge good or damaged files for it to load. Server requests only start work;
 * the store must then be polled until the request ends, and only then are tables, scores or the
 * error text ready. The server address and the optional settings come from small text files, which
 * the tests write before they make the store that reads them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "ScoreProtocolServer.h"
#include "ScoresFixture.h"
#include "engine/crypto/TCipher.h"
#include "engine/prefs/CipherBuffer.h"
#include "engine/scores/TZnHiscores.h"

namespace {

class HiscoresTest : public ScoresFixture {
 protected:
  void SetUp() override {
    // The base class goes first, and the key set here must be the one the store uses, or neither
    // FileText nor FileImage would match its files.
    ScoresFixture::SetUp();
    cipher_.SetKey(kKey);
  }

  // The plain XML text of the high-score file.
  std::string FileText() {
    const std::string bytes = ReadBytes(UserFile("hiscore.dat"));
    // The last 8 bytes are the enciphered checksum, so a file of 8 bytes or fewer holds no text.
    if (bytes.size() <= 8) return std::string();
    return DecipherBytes(cipher_, bytes.data(), int(bytes.size() - 8)).c_str();
  }

  // A file image holding `text` with a good checksum (or a wrong one).
  std::string FileImage(const std::string& text, bool goodSum = true) {
    // The terminating zero is enciphered along with the text, hence size + 1; FileText relies on
    // it when it reads the result as a C string.
    std::string body = EncipherBytes(cipher_, text.c_str(), int(text.size() + 1));
    uint32_t sum = 0;
    // XORs the enciphered bytes, not the text, as little-endian words: byte i goes to bit 8 * (i %
    // 4). For bytes 01 02 03 04 05 the sum is 0x04030201 ^ 0x05 = 0x04030204.
    for (size_t i = 0; i < body.size(); ++i) sum ^= uint32_t(uint8_t(body[i])) << (8 * (i % 4));
    // One wrong bit is enough, and the text itself stays good, so only the checksum can cause the
    // refusal.
    if (!goodSum) sum ^= 1;
    return body + EncipherBytes(cipher_, &sum, 4);
  }

  static void Player(TZnHiscores& hs, const char* name, const char* type = "vantorel_webadventure") {
    hs.SetUserField(TZnHiscores::kPlayerName, name);
    hs.SetUserField(TZnHiscores::kScoreType, type);
  }

  static std::vector<int> LocalScores(const TZnHiscores& hs) {
    std::vector<int> out;
    int score = 0;
    // GetScore returns false for the first index past the end, which is what ends the loop.
    for (int i = 0; hs.GetScore(true, i, nullptr, nullptr, 0, nullptr, &score, nullptr, 0); ++i)
      out.push_back(score);
    return out;
  }

  TCipher cipher_;
};

TEST_F(HiscoresTest, ScoresSurviveTheFileAndRowsAreWrittenAsExpected) {
  // Goes with the check below that the row has no version attribute.
  SetConfig("version", "");
  {
    TZnHiscores hs(true);
    Player(hs, "Ann", "t");
    hs.AddScore(10, false, nullptr, nullptr);
  }
  const std::string text = FileText();
  // rfind with position 0 only tests the start of the text. The expected part stops at the guid's
  // opening quote because its value is not known here; the rest of the row is checked separately.
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\"?>\n<score\n    name=\"t\">\n    <row\n        rank=\"1\"\n"
                       "        score=\"10\"\n        submit=\"0\"\n        guid=\"",
                       0),
            0u)
      << text;
  EXPECT_NE(text.find("\n        name=\"Ann\">\n    </row>\n</score>\n"), std::string::npos) << text;
  for (const char* absent : {"gameData", "serverData", "\n        version="}) EXPECT_EQ(text.find(absent), std::string::npos);

  // A second store has to get the 10 from the file. The new 20 is listed before it, so rows are
  // ordered by score and not by age.
  TZnHiscores again(true);
  Player(again, "Ann", "t");
  again.AddScore(20, false, "level 3", nullptr);
  EXPECT_EQ(LocalScores(again), (std::vector<int>{20, 10}));
  int rank = 0, score = 0;
  // Room for three characters and the terminating zero.
  char data[4];
  ASSERT_TRUE(again.FindPlayerLocal(&score, &rank, data, sizeof data));
  EXPECT_EQ(score, 20);
  EXPECT_STREQ(data, "lev");  // cut to the buffer
}

// A score that cannot be written whole keeps the stored table.
TEST_F(HiscoresTest, FailedSaveKeepsTheOldFile) {
  {
    TZnHiscores hs(true);
    Player(hs, "Ann", "t");
    hs.AddScore(10, false, nullptr, nullptr);
  }
  const std::string before = ReadBytes(UserFile("hiscore.dat"));
  ASSERT_FALSE(before.empty());
  {
    TZnHiscores hs(true);
    Player(hs, "Bob", "t");
    // Half the size of the present file, while the new table needs more than the old one, with a
    // second row and 300 characters of data. The write is therefore bound to break off midway.
    const FileSizeLimit full(before.size() / 2);
    hs.AddScore(20, false, std::string(300, 'd').c_str(), nullptr);
  }
  EXPECT_EQ(ReadBytes(UserFile("hiscore.dat")), before);
  // No half-written helper file may stay behind next to the table either.
  EXPECT_EQ(UserFolderNames(), std::vector<std::string>{"hiscore.dat"});
  TZnHiscores again(true);
  Player(again, "Ann", "t");
  EXPECT_EQ(LocalScores(again), (std::vector<int>{10}));
}

TEST_F(HiscoresTest, DamagedFilesLeaveTheStoreEmpty) {
  const std::string text = "<?xml version=\"1.0\"?>\n<score name=\"t\"><row rank=\"1\" score=\"5\" name=\"A\"/></score>";
  const std::string good = FileImage(text);
  std::string flipped = good;
  // Changes one bit of the enciphered text and leaves the checksum alone, so the two no longer
  // agree.
  flipped[3] ^= 0x40;
  // The cases fail at different steps: no text before the checksum, a sum that does not match, a
  // length that is one byte short. The last one passes all of these and simply has no row to
  // offer.
  const struct {
    const char* what;
    std::string bytes;
    size_t rows;
  } cases[] = {
      {"good", good, 1},
      {"8 bytes", good.substr(good.size() - 8), 0},
      {"wrong checksum", FileImage(text, false), 0},
      {"changed body", flipped, 0},
      {"cut", good.substr(0, good.size() - 1), 0},
      {"score without rows", FileImage("<score name=\"t\"></score>"), 0},
  };
  for (const auto& c : cases) {
    // Each pass replaces the file before a new store is made, since an existing store would still
    // hold the rows of the previous case.
    WriteBytes(UserFile("hiscore.dat"), c.bytes);
    TZnHiscores hs(false);
    Player(hs, "A", "t");
    EXPECT_EQ(static_cast<size_t>(hs.GetScoreCount(true)), c.rows) << c.what;
  }
}

// A file made by another tool (tests/engine/known/known_answers.py): the
// enciphered text, then the XOR of its little-endian words (0xa559b199),
// enciphered. Reading it checks the checksum rule and the cipher at once.
TEST_F(HiscoresTest, FileWithAKnownChecksumIsRead) {
  // The image was enciphered with its own key values, which must be set before a store tries to
  // read it.
  ASSERT_TRUE(SetCipherKeyDefaults("Vt7qLm2XoRk9", "Q4Z"));
  const std::string image(
      "\x91\xF4\x16\xCF\xAD\x6B\xC1\x32\xE5\x24\x83\xB7\x8F\xE6\x6A\xFA\x3B\x3C\xD0\x1E\x22\x77\xBD\xD5"
      "\x8B\xCB\xA4\x89\xF5\x93\x38\x9C\x37\x98\x5B\xFF\xED\x3B\x2C\xD5\xF4\x92\xEC\x7A\x2E\x25\x09\x6B"
      "\x8E\x3F\xB3\x7B\xC3\xD8\xBE\xF9\xD8\x92\x75\xA7\x40\xD9\x1E\xA0\x27\x85\x67\x12\x67\x1E\x1E\x8B"
      "\xFF\xED\x3B\xF3\x83\xF2\xCA\x02\x55\x01\x10\x08\xAF\x0C\x5A\x08\x0E\x42\x22\xA1\x2E\x6B\xB6\x13"
      "\xEA\x0A\x2C\x45\x71\xED\x18\xEA\xD6\x86\x0F\x59\x68\xD7\xBF\x2C",
      112);
  TZnHiscores hs(false);
  ASSERT_TRUE(hs.LoadLocalBytes(image.data(), image.size()));
  Player(hs, "Ann", "t");
  EXPECT_EQ(LocalScores(hs), std::vector<int>{4711});
  std::string damaged = image;
  // A single bit in the enciphered text, well before the checksum in the last 8 bytes. The load
  // must report failure and not offer a garbled table.
  damaged[40] ^= 0x01;
  TZnHiscores other(false);
  EXPECT_FALSE(other.LoadLocalBytes(damaged.data(), damaged.size()));
}

// ---- the score server ----

class ScoreServerTest : public HiscoresTest {
 protected:
  void SetUp() override {
    HiscoresTest::SetUp();
    // The server starts first, because the address file needs its URL.
    server_ = std::make_unique<ScoreProtocolServer>(kKey);
    WriteBytes("hiscoreserver.txt", server_->Url() + "\n");
  }

  // Polls once per "frame" until the request ends.
  static int Poll(TZnHiscores& hs, std::string* error = nullptr, bool* hasScore = nullptr) {
    char buffer[512] = "";
    int result = TZnHiscores::kPollRunning;
    // A request that never ends gives up after 20 seconds. The result is then still kPollRunning,
    // which matches none of the expected outcomes, so the test fails and does not hang.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (result == TZnHiscores::kPollRunning && std::chrono::steady_clock::now() < until) {
      result = hs.PollServer(buffer, sizeof buffer, hasScore);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The buffer starts empty, so a request that sets no text yields an empty error and not
    // leftovers.
    if (error) *error = buffer;
    return result;
  }

  std::map<std::string, std::string> LastQuery() const {
    const auto requests = server_->Requests();
    std::map<std::string, std::string> out;
    if (requests.empty()) return out;
    const std::string& target = requests.back().target;
    // Without a question mark find gives npos, and npos + 1 wraps to 0, so the whole target is
    // parsed. If a name comes twice, the later value wins.
    for (const auto& [k, v] : ParseQuery(target.substr(target.find('?') + 1))) out[k] = v;
    return out;
  }

  std::unique_ptr<ScoreProtocolServer> server_;
};

TEST_F(ScoreServerTest, TablesScoresAndSubmit) {
  TZnHiscores hs(true);
  EXPECT_EQ(hs.GetServerAddress(), TString(server_->Url().c_str()));
  Player(hs, "Ann", "vantorel_arcade03");

  hs.RequestTables();
  ASSERT_EQ(Poll(hs), TZnHiscores::kPollDone);
  ASSERT_EQ(hs.GetTableCount(), 2);
  // Three bytes hold two characters and the terminating zero, so the name arrives as "we".
  char table[3];
  ASSERT_TRUE(hs.GetTableName(1, table, sizeof table));
  EXPECT_STREQ(table, "we");
  EXPECT_FALSE(hs.GetTableName(2, table, sizeof table));
  // The whole map is compared, so a parameter too many fails as well as a missing one.
  EXPECT_EQ(LastQuery(), (std::map<std::string, std::string>{
                             {"lang", "en"}, {"ver", "1.0"}, {"action", "tables"}, {"game", "vantorel"}}));

  // The last argument is markup that goes into the submitted document as it stands; it comes out
  // below as an element of its own.
  hs.AddScore(500, true, "run data", "<extra>raw</extra>");
  bool hasScore = false;
  ASSERT_TRUE(hs.SubmitScore("Ann", nullptr, false));
  ASSERT_EQ(Poll(hs, nullptr, &hasScore), TZnHiscores::kPollDone);
  EXPECT_TRUE(hasScore);
  auto sent = server_->LastSubmitted();
  EXPECT_EQ(sent["name"], "Ann");
  EXPECT_EQ(sent["type"], "vantorel_arcade03");
  EXPECT_EQ(sent["score"], "500");
  EXPECT_EQ(sent["data"], "run data");
  EXPECT_EQ(sent["ver"], "1.2");
  EXPECT_EQ(sent["<extra>"], "raw");
  EXPECT_EQ(sent.count("password"), 0u);
  EXPECT_FALSE(hs.FindPlayerLocal(nullptr, nullptr, nullptr, 0));  // marked submitted
  EXPECT_FALSE(hs.SubmitScore("Ann", nullptr, false));             // nothing left to send

  // 900 beats the 500 submitted above, which puts Ann on rank 2 of the two rows.
  server_->AddRow("vantorel_arcade03", {"zed", "g1", "", 900});
  // Index 0 picks the first of the tables received earlier, and its name "all" is what travels in
  // the query. RequestTables therefore has to come first.
  hs.RequestScores(0);
  ASSERT_EQ(Poll(hs), TZnHiscores::kPollDone);
  auto query = LastQuery();
  EXPECT_EQ(query["table"], "all");
  EXPECT_EQ(query["numScores"], "500");
  EXPECT_EQ(query.count("username"), 0u);
  ASSERT_EQ(hs.GetScoreCount(false), 2);
  int score = 0, rank = 0;
  ASSERT_TRUE(hs.FindPlayerServer(&score, &rank, nullptr, 0));  // found by name and guid
  EXPECT_EQ(score, 500);
  EXPECT_EQ(rank, 2);
}

// Every failure gives a text for the user; an answer that came but could not
// be read is told apart (its text is the no-connection one), a server's own
// message or protocol error is not.
TEST_F(ScoreServerTest, FailedAnswersGiveTextsForTheUser) {
  constexpr char kNoConnection[] = "Unable to connect to server. Please try again later.";
  const struct {
    ScoreProtocolServer::Mode mode;
    const char* raw;  // the answer's body instead of the mode's, when set
    const char* error;
    bool unreadable;
  } cases[] = {
      {ScoreProtocolServer::Mode::kMessage, nullptr, "The server is resting", false},
      {ScoreProtocolServer::Mode::kProtocolError, nullptr, kNoConnection, false},
      {ScoreProtocolServer::Mode::kMalformed, nullptr, kNoConnection, true},
      {ScoreProtocolServer::Mode::kOversized, nullptr, kNoConnection, false},
      {ScoreProtocolServer::Mode::kDeep, nullptr, kNoConnection, true},
      {ScoreProtocolServer::Mode::kNormal, "", kNoConnection, true},
      {ScoreProtocolServer::Mode::kNormal, "<html><body>Not here</body></html>", kNoConnection, true},
      {ScoreProtocolServer::Mode::kNormal, "<hiscore><scores/></hiscore>", kNoConnection, true},
      {ScoreProtocolServer::Mode::kNormal, "<hiscore><message>Bad name</message></hiscore>", "Bad name",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw ? c.raw : c.error);
    server_->SetMode(c.mode);
    // The order counts: SetMode also puts aside a raw answer set earlier, as the end of this test
    // shows, so the raw text has to be set after it.
    if (c.raw) server_->SetRawAnswer(c.raw);
    TZnHiscores hs(false);
    Player(hs, "Ann");
    hs.RequestTables();
    std::string error;
    EXPECT_EQ(Poll(hs, &error), TZnHiscores::kPollFailed);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(hs.LastAnswerUnreadable(), c.unreadable);
    EXPECT_EQ(hs.GetTableCount(), 0);
  }
  // A server that cannot be reached gave no answer at all; a good answer
  // after an unreadable one clears the mark.
  server_->SetRawAnswer("<nope/>");
  // One store is used for both requests. A new one would start without the mark and could not show
  // that a good answer clears it.
  TZnHiscores hs(false);
  Player(hs, "Ann");
  hs.RequestTables();
  Poll(hs);
  ASSERT_TRUE(hs.LastAnswerUnreadable());
  server_->SetMode(ScoreProtocolServer::Mode::kNormal);
  hs.RequestTables();
  EXPECT_EQ(Poll(hs), TZnHiscores::kPollDone);
  EXPECT_FALSE(hs.LastAnswerUnreadable());
  // Port 1 on this machine, where no server is expected to listen. The connection itself fails, so
  // there is no answer that could be called unreadable.
  WriteBytes("hiscoreserver.txt", "http://127.0.0.1:1/hiscore\n");
  TZnHiscores unreachable(false);
  unreachable.RequestTables();
  EXPECT_EQ(Poll(unreachable), TZnHiscores::kPollFailed);
  EXPECT_FALSE(unreachable.LastAnswerUnreadable());
}

// The nesting limit counts the elements the parser built: markup-like text in
// attribute values neither hides a deep answer nor refuses a shallow one.
TEST_F(ScoreServerTest, AnswerNestingIsMeasuredOnTheTree) {
  // Every element opens inside the one before it, and the "/>" in its value only looks like an
  // end. A count over the raw text would see 40 closed elements where the tree is more than 40
  // deep.
  std::string hidden, shallow;
  for (int i = 0; i < 40; ++i) hidden += "<t v=\"/>\">";
  // The opposite case: 40 apparent openings inside one attribute, while the real depth is three
  // elements.
  for (int i = 0; i < 40; ++i) shallow += "<a ";
  const struct {
    const char* what;
    std::string body;
    int tables;  // -1: refused
  } cases[] = {
      {"deep, closers in values", "<hiscore><tables>" + hidden + "</tables></hiscore>", -1},
      {"shallow, openers in values", "<hiscore><tables><table table=\"all\" name=\"" + shallow + "\"/></tables></hiscore>", 1},
  };
  for (const auto& c : cases) {
    server_->SetRawAnswer(c.body);
    TZnHiscores hs(false);
    Player(hs, "Ann");
    hs.RequestTables();
    EXPECT_EQ(Poll(hs), c.tables < 0 ? TZnHiscores::kPollFailed : TZnHiscores::kPollDone) << c.what;
    EXPECT_EQ(hs.GetTableCount(), c.tables < 0 ? 0 : c.tables) << c.what;
  }
}

TEST_F(ScoreServerTest, ScoreRequestFailureTexts) {
  TZnHiscores hs(false);
  Player(hs, "Ann", "");
  server_->SetMode(ScoreProtocolServer::Mode::kMalformed);
  // Both requests in this part are the same call with the same empty score type. Only the server's
  // answer differs, and the text for the user follows from it.
  hs.RequestScores(-1);
  std::string error;
  EXPECT_EQ(Poll(hs, &error), TZnHiscores::kPollFailed);
  EXPECT_EQ(error, "Score request failed because no category information has been received yet");

  // The server names the missing type; the store says the game mode is not valid.
  server_->SetMode(ScoreProtocolServer::Mode::kNormal);
  hs.RequestScores(-1);
  EXPECT_EQ(Poll(hs, &error), TZnHiscores::kPollFailed);
  EXPECT_EQ(error, "Score request failed because game mode is not valid");

  // "hiscore.xml" fixes the language and names the text for a failed request.
  server_->SetMode(ScoreProtocolServer::Mode::kProtocolError);
  // Written before the next store is made. The later attempt to set "fr" has no effect, as the
  // query with "de" shows.
  WriteBytes("hiscore.xml", "<hiscore><defaulterror>Offline</defaulterror><language>de</language></hiscore>");
  TZnHiscores fixed(false);
  fixed.SetUserField(TZnHiscores::kLanguage, "fr");  // the file fixed the language
  fixed.RequestTables();
  EXPECT_EQ(Poll(fixed, &error), TZnHiscores::kPollFailed);
  EXPECT_EQ(error, "Offline");
  EXPECT_EQ(LastQuery()["lang"], "de");
}

TEST_F(ScoreServerTest, RejectedLoginForgetsTheAccount) {
  server_->AddAccount("ann_online", "right");
  TZnHiscores hs(true);
  Player(hs, "Ann");
  hs.AddScore(42, true, nullptr, nullptr);
  ASSERT_TRUE(hs.SubmitScore("ann_online", "wrong", true));
  // The account is kept as soon as the submission starts, before the server has judged it. A
  // rejection must therefore remove it again, or the wrong password would be offered next time.
  EXPECT_TRUE(hs.GetStoredAccount(nullptr, nullptr));
  std::string error;
  EXPECT_EQ(Poll(hs, &error), TZnHiscores::kPollFailed);
  EXPECT_EQ(error, "hiscore.error.invalidUsernameOrPassword");
  EXPECT_FALSE(hs.GetStoredAccount(nullptr, nullptr));
  EXPECT_EQ(server_->LastSubmitted()["password"], "wrong");  // travels only inside the enciphered document
  EXPECT_EQ(server_->Requests().back().target.find("wrong"), std::string::npos);

  // The rejected attempt left the score unsubmitted, so the same row can be sent again with the
  // right password.
  ASSERT_TRUE(hs.SubmitScore("ann_online", "right", true));
  EXPECT_EQ(Poll(hs), TZnHiscores::kPollDone);
  hs.RequestScores(-1);
  Poll(hs);
  // The accepted login has been remembered and now goes along as the user name. In the test
  // without a login the query had no such entry.
  EXPECT_EQ(LastQuery()["username"], "ann_online");
}

TEST_F(ScoreServerTest, MedalsAnswerLeavesRowsUnsubmitted) {
  server_->SetMode(ScoreProtocolServer::Mode::kMedals);
  TZnHiscores hs(false);
  Player(hs, "Ann");
  hs.AddScore(42, true, nullptr, nullptr);
  ASSERT_TRUE(hs.SubmitScore("", nullptr, false));
  // Starts as true, so the false expected below must have been written by the poll.
  bool hasScore = true;
  EXPECT_EQ(Poll(hs, nullptr, &hasScore), TZnHiscores::kPollDone);
  EXPECT_FALSE(hasScore);
  // The request ended well, but no score was taken. The row has to stay findable, or it could not
  // be submitted later.
  EXPECT_TRUE(hs.FindPlayerLocal(nullptr, nullptr, nullptr, 0));
}

TEST_F(ScoreServerTest, UnreachableServerGivesTheDefaultText) {
  WriteBytes("hiscoreserver.txt", "http://127.0.0.1:1/hiscore\n");
  TZnHiscores hs(false);
  hs.RequestTables();
  std::string error;
  EXPECT_EQ(Poll(hs, &error), TZnHiscores::kPollFailed);
  EXPECT_EQ(error, "Unable to connect to server. Please try again later.");
}

TEST_F(ScoreServerTest, RemembersPasswordsOnlyInProtectedForm) {
  server_->AddAccount("ann_online", "s3cret");
  // Only the first line counts, and its carriage return must not become part of the address.
  WriteBytes("hiscoreserver.txt", server_->Url() + "\r\nignored\n");
  {
    TZnHiscores hs(true);
    Player(hs, "Ann");
    hs.AddScore(300, true, nullptr, nullptr);
    ASSERT_TRUE(hs.SubmitScore("ann_online", "s3cret", true));
    ASSERT_EQ(Poll(hs), TZnHiscores::kPollDone);  // the accepted submission writes the file
  }
  // The search runs over the deciphered text: the password has to be protected in its own right,
  // not just by the cipher around the file.
  EXPECT_EQ(FileText().find("s3cret"), std::string::npos);
  TString name, pass;
  {
    TZnHiscores hs(false);
    Player(hs, "Ann");
    ASSERT_TRUE(hs.GetStoredAccount(&name, &pass));
    EXPECT_STREQ(name.CStr(), "ann_online");
    EXPECT_STREQ(pass.CStr(), "s3cret");
  }
  // Under another user's key the value does not open: no password, never the raw text.
  sys::SetSecretKeyFolder((dir_ / "someone-else").string());
  TZnHiscores hs(false);
  Player(hs, "Ann");
  ASSERT_TRUE(hs.GetStoredAccount(&name, &pass));
  EXPECT_STREQ(pass.CStr(), "");
}

}  // namespace

// Scores and ranks are whole numbers of the int range; anything else makes
// the answer a bad one rather than a wrapped or half-read number.
TEST_F(ScoreServerTest, ScoreNumbersAreRangeChecked) {
  const struct {
    const char* score;
    const char* rank;
    bool accepted;
    int shownScore, shownRank;
  } cases[] = {
      {"2147483647", "1", true, 2147483647, 1},
      {"-123456", "2", true, -123456, 2},
      {"", "", true, 0, 0},
      {"99999999999", "1", false, 0, 0},
      {"5", "4294967297", false, 0, 0},
      {"-2147483649", "1", false, 0, 0},
      {"12abc", "1", false, 0, 0},
      {" 7", "1", false, 0, 0},
  };
  for (const auto& c : cases) {
    server_->SetRawAnswer(std::string("<hiscore><scores><score name=\"a\" score=\"") + c.score +
                          "\" rank=\"" + c.rank + "\"/></scores></hiscore>");
    TZnHiscores hs(false);
    Player(hs, "Ann");
    hs.RequestScores(-1);
    EXPECT_EQ(Poll(hs), c.accepted ? TZnHiscores::kPollDone : TZnHiscores::kPollFailed) << c.score;
    if (!c.accepted) {
      // One bad number refuses the whole answer, so no row of it may be left in the store.
      EXPECT_EQ(hs.GetScoreCount(false), 0) << c.score;
      continue;
    }
    ASSERT_EQ(hs.GetScoreCount(false), 1) << c.score;
    int rank = 0, score = 0;
    unsigned char flag = 0;
    char name[16], data[16];
    ASSERT_TRUE(hs.GetScore(false, 0, &rank, name, sizeof name, &flag, &score, data, sizeof data));
    EXPECT_EQ(score, c.shownScore);
    EXPECT_EQ(rank, c.shownRank);
  }
}
