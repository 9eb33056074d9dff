// A local score-server library for tests: answers at once, in the server's
// format, and echoes what it was asked so the test can check the arguments.
#include <string>

namespace {
// Shared by all server numbers: each request overwrites the last answer, and the pointer from
// HiscoreServer_GetContents refers to this string, so it must be read or copied before the next
// request.
std::string gAnswer;
int gStatus = 0;

// Building a std::string from a null pointer is undefined, so a null argument is shown as "(null)"
// in the echo instead.
std::string Text(const char* s) { return s ? s : "(null)"; }
std::string Wrap(const std::string& inner) { return "<hiscore>" + inner + "</hiscore>"; }
}  // namespace

extern "C" {

// The number comes back in the category answer as "server 42", which shows that the caller passed
// its handle on. Default visibility keeps the name exported even in a build that hides symbols.
__attribute__((visibility("default"))) int HiscoreServer_CreateLocalServer() { return 42; }

__attribute__((visibility("default"))) int HiscoreServer_RequestCategoryInformation(int server, const char* game) {
  gAnswer = Wrap("<tables><table table=\"" + Text(game) + "\" name=\"server " + std::to_string(server) +
                 "\"/></tables>");
  gStatus = 1;
  return 0;
}

__attribute__((visibility("default"))) int HiscoreServer_RequestScores(int, const char* game, const char* type,
                                                                        const char* table, const char* user) {
  // Arguments "g", "t" and "x" come back as data="g/t/x", so swapped arguments show up.
  gAnswer = Wrap("<scores><score name=\"" + Text(user) + "\" data=\"" + Text(game) + "/" + Text(type) + "/" +
                 Text(table) + "\" score=\"77\" rank=\"3\" account=\"true\"/></scores>");
  gStatus = 1;
  return 0;
}

__attribute__((visibility("default"))) void HiscoreServer_SubmitScore(int, const char*, const char*, const char* name,
                                                                       const char* password, const char*, const char*,
                                                                       const char*, int, const char*) {
  const bool ok = Text(name) == "ann" && Text(password) == "right";
  gAnswer = ok ? Wrap("<score/>") : Wrap("<message>hiscore.error.invalidUsernameOrPassword</message>");
  // A refused login also sets status 1; only the text of the answer tells it from an accepted
  // score.
  gStatus = 1;
}

__attribute__((visibility("default"))) int HiscoreServer_GetStatus(int) { return gStatus; }

__attribute__((visibility("default"))) const char* HiscoreServer_GetContents(int) { return gAnswer.c_str(); }

__attribute__((visibility("default"))) void HiscoreServer_FreeLocalServer(int) {}
}
