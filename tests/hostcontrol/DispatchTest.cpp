// The control's method table: names to ids, the rules of a call and the code each
// method posts, as one table of cases; the type information; the C table.
#include <gtest/gtest.h>

#include <vector>

#include "hostcontrol/Dispatch.h"
#include "hostcontrol/vantorelctl.h"

namespace {

// Neither an id nor the -1 of an unknown name, so a slot that still holds it was never written.
constexpr int32_t kUntouched = -7;

// Methods have the ids 1 to 11 and the argument name "xml" has 0, so 0 is a valid answer here and
// only -1 means unknown. Upper and lower case are alike, but the whole name must match: a missing
// letter or a trailing blank makes it unknown.
TEST(Dispatch, IdsOfNames) {
  const struct {
    std::vector<const char*> names;
    vantorelctl_status status;
    std::vector<int32_t> ids;
  } cases[] = {
      {{"gamemenu"}, VANTORELCTL_OK, {2}},
      {{"xml"}, VANTORELCTL_OK, {0}},
      {{"XML"}, VANTORELCTL_OK, {0}},
      {{"Fullscreen"}, VANTORELCTL_UNKNOWN_NAME, {-1}},
      {{"GAMECONTINUE", "xml"}, VANTORELCTL_OK, {1, 0}},
      {{"GameContinue", "GameMenu", "MuteOn", "MuteOff", "PauseOn", "PauseOff", "GameStart", "RestartGame",
        "SessionStart", "LoadGame", "CustomReturn"},
       VANTORELCTL_OK,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      // The first unknown name ends the lookup.
      {{"MuteOn", "Bogus", "PauseOn"}, VANTORELCTL_UNKNOWN_NAME, {3, -1, kUntouched}},
      {{"gamemen"}, VANTORELCTL_UNKNOWN_NAME, {-1}},
      {{"gamemenu "}, VANTORELCTL_UNKNOWN_NAME, {-1}},
      {{""}, VANTORELCTL_UNKNOWN_NAME, {-1}},
      // Only ASCII letters fold: a dotless i is not an i.
      {{"Gamest\xC4\xB1rt"}, VANTORELCTL_UNKNOWN_NAME, {-1}},
  };
  for (const auto& c : cases) {
    std::vector<int32_t> ids(c.names.size(), kUntouched);
    EXPECT_EQ(vctl::IdsOfNames(c.names.data(), static_cast<unsigned>(c.names.size()), ids.data()), c.status)
        << c.names[0];
    // Comparing the whole array also checks the slots after a failure: "MuteOn", "Bogus",
    // "PauseOn" gives 3, -1 and an untouched third slot.
    EXPECT_EQ(ids, c.ids) << c.names[0];
  }
  EXPECT_EQ(vctl::IdsOfNames(nullptr, 1, nullptr), VANTORELCTL_NULL_POINTER);
}

// Only the pointer is stored, so the text must outlive the variant; the callers pass literals.
vantorelctl_variant Text(const char* t) {
  vantorelctl_variant v{};
  v.type = VANTORELCTL_TEXT;
  v.text = t;
  return v;
}
vantorelctl_variant Int(int64_t i) {
  vantorelctl_variant v{};
  v.type = VANTORELCTL_INT;
  v.integer = i;
  return v;
}
// No object is attached, as the type alone must be enough for the refusal.
vantorelctl_variant Object() {
  vantorelctl_variant v{};
  v.type = VANTORELCTL_OBJECT;
  return v;
}

// The cases fix which complaint wins when several apply. A missing record comes first, then more
// than one argument, and both leave the result as it was. From there on the result is emptied,
// even on failure: an unknown id is reported next, with or without an argument, then a count that
// does not suit the method, and last the argument's type.
TEST(Dispatch, CallRules) {
  const vantorelctl_variant one[] = {Text("x")};
  const vantorelctl_variant two[] = {Text("x"), Text("y")};
  const vantorelctl_variant number[] = {Int(42)};
  const vantorelctl_variant real[] = {{VANTORELCTL_DOUBLE, nullptr, 0, 2.5, 0, nullptr}};
  const vantorelctl_variant boolean[] = {{VANTORELCTL_BOOL, nullptr, 0, 0, 1, nullptr}};
  const vantorelctl_variant empty[] = {vantorelctl_variant{}};
  const vantorelctl_variant object[] = {Object()};
  const vantorelctl_variant badType[] = {{77, nullptr, 0, 0, 0, nullptr}};
  const vantorelctl_args none{nullptr, 0}, oneArg{one, 1}, twoArgs{two, 2}, numberArg{number, 1},
      realArg{real, 1}, boolArg{boolean, 1}, emptyArg{empty, 1}, objectArg{object, 1}, badTypeArg{badType, 1};
  // The command is a numbering of its own, not the id: GameMenu has id 2 and posts 1, GameContinue
  // has id 1 and posts 6. A command of 0 means nothing to post, which goes with each refusal and
  // also with LoadGame, whose call succeeds. The argument error is the index of the refused
  // argument, set only for a type mismatch.
  const struct {
    const char* what;
    int32_t id;
    const vantorelctl_args* args;
    vantorelctl_status status;
    int command;
    bool resultEmptied;
    unsigned argError;  // 99: not set
  } cases[] = {
      {"no argument record", 2, nullptr, VANTORELCTL_BAD_VAR_TYPE, 0, false, 99},
      {"no argument record, unknown id", 12, nullptr, VANTORELCTL_BAD_VAR_TYPE, 0, false, 99},
      {"two arguments come before the id", 12, &twoArgs, VANTORELCTL_BAD_PARAM_COUNT, 0, false, 99},
      {"two arguments to GameContinue", 1, &twoArgs, VANTORELCTL_BAD_PARAM_COUNT, 0, false, 99},
      {"GameMenu with an argument", 2, &oneArg, VANTORELCTL_BAD_PARAM_COUNT, 0, true, 99},
      {"GameContinue without its argument", 1, &none, VANTORELCTL_BAD_PARAM_COUNT, 0, true, 99},
      {"CustomReturn without its argument", 11, &none, VANTORELCTL_BAD_PARAM_COUNT, 0, true, 99},
      {"GameContinue with a text", 1, &oneArg, VANTORELCTL_OK, 6, true, 99},
      {"GameContinue with a number", 1, &numberArg, VANTORELCTL_OK, 6, true, 99},
      {"CustomReturn with a double", 11, &realArg, VANTORELCTL_OK, 10, true, 99},
      {"CustomReturn with a bool", 11, &boolArg, VANTORELCTL_OK, 10, true, 99},
      {"CustomReturn with an empty value", 11, &emptyArg, VANTORELCTL_OK, 10, true, 99},
      {"GameContinue with an object", 1, &objectArg, VANTORELCTL_TYPE_MISMATCH, 0, true, 0},
      {"CustomReturn with an unknown type", 11, &badTypeArg, VANTORELCTL_TYPE_MISMATCH, 0, true, 0},
      {"id 0 is the argument name", 0, &none, VANTORELCTL_MEMBER_NOT_FOUND, 0, true, 99},
      {"id 12", 12, &none, VANTORELCTL_MEMBER_NOT_FOUND, 0, true, 99},
      {"id 12 with an argument", 12, &oneArg, VANTORELCTL_MEMBER_NOT_FOUND, 0, true, 99},
      {"id -1", -1, &none, VANTORELCTL_MEMBER_NOT_FOUND, 0, true, 99},
      {"GameMenu", 2, &none, VANTORELCTL_OK, 1, true, 99},
      {"MuteOn", 3, &none, VANTORELCTL_OK, 2, true, 99},
      {"MuteOff", 4, &none, VANTORELCTL_OK, 3, true, 99},
      {"PauseOn", 5, &none, VANTORELCTL_OK, 4, true, 99},
      {"PauseOff", 6, &none, VANTORELCTL_OK, 5, true, 99},
      {"GameStart", 7, &none, VANTORELCTL_OK, 7, true, 99},
      {"RestartGame", 8, &none, VANTORELCTL_OK, 8, true, 99},
      {"SessionStart", 9, &none, VANTORELCTL_OK, 9, true, 99},
      {"LoadGame posts nothing", 10, &none, VANTORELCTL_OK, 0, true, 99},
      {"CustomReturn", 11, &oneArg, VANTORELCTL_OK, 10, true, 99},
  };
  for (const auto& c : cases) {
    // The three outputs start with values the call would not produce, so the checks can tell
    // written from untouched. The command must be written even on a refusal, since -1 would not
    // equal the expected 0.
    vantorelctl_variant result = Int(5);
    unsigned argError = 99;
    int command = -1;
    EXPECT_EQ(vctl::CheckCall(c.id, c.args, &result, &argError, &command), c.status) << c.what;
    EXPECT_EQ(command, c.command) << c.what;
    EXPECT_EQ(result.type, c.resultEmptied ? VANTORELCTL_EMPTY : VANTORELCTL_INT) << c.what;
    EXPECT_EQ(argError, c.argError) << c.what;
  }
  int command = -1;
  // A caller may pass null for the result and the argument error, on success as well as on the
  // mismatch that would otherwise fill in the index.
  EXPECT_EQ(vctl::CheckCall(1, &oneArg, nullptr, nullptr, &command), VANTORELCTL_OK);
  EXPECT_EQ(vctl::CheckCall(1, &objectArg, nullptr, nullptr, &command), VANTORELCTL_TYPE_MISMATCH);
}

TEST(Dispatch, TheCTableAndTypeInformation) {
  // A version other than the one asked for below gets no table at all, neither an older nor a
  // newer one.
  EXPECT_EQ(vantorelctl_api(0), nullptr);
  EXPECT_EQ(vantorelctl_api(2), nullptr);
  const vantorelctl_api_v1* api = vantorelctl_api(VANTORELCTL_ABI_VERSION);
  ASSERT_NE(api, nullptr);
  // The table states its own size, which must agree with the structure this test was built with.
  EXPECT_EQ(api->size, sizeof(vantorelctl_api_v1));
  vantorelctl* control = api->create();
  ASSERT_NE(control, nullptr);
  unsigned count = 0;
  EXPECT_EQ(api->type_info_count(control, &count), VANTORELCTL_OK);
  EXPECT_EQ(count, 1u);
  const vantorelctl_type_info* info = nullptr;
  // With a count of 1, index 1 is the first one out of range.
  EXPECT_EQ(api->type_info(control, 1, &info), VANTORELCTL_BAD_INDEX);
  EXPECT_EQ(api->type_info(control, 0, nullptr), VANTORELCTL_NULL_POINTER);
  ASSERT_EQ(api->type_info(control, 0, &info), VANTORELCTL_OK);
  // Fatal on a mismatch, since the lines below read up to index 10. A method sits at its id less
  // one: GameContinue (1) at 0, LoadGame (10) at 9 without an argument, CustomReturn (11) at 10.
  ASSERT_EQ(info->method_count, 11u);
  EXPECT_STREQ(info->methods[0].name, "GameContinue");
  EXPECT_STREQ(info->methods[0].arg_name, "xml");
  EXPECT_STREQ(info->methods[10].name, "CustomReturn");
  EXPECT_EQ(info->methods[9].arg_count, 0u);

  // Without a window nothing is posted and every method still answers 0; the state
  // stays idle and a release waits for nothing.
  const vantorelctl_args none{nullptr, 0};
  EXPECT_EQ(api->invoke(control, VANTORELCTL_ID_GAME_MENU, &none, nullptr, nullptr), VANTORELCTL_OK);
  EXPECT_EQ(api->state(control), VANTORELCTL_STATE_IDLE);
  // With no window there is no descriptor to wait on, and -1 says so.
  EXPECT_EQ(api->descriptor(control), -1);
  api->release(control);
}

}  // namespace
