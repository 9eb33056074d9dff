// Window styles: the window table, then the current default style and its
// parent chain.
#include <string>

#include "ScriptFixture.h"
#include "ui/script/LuaWrappers.h"
#include "ui/script/TScript.h"
#include "ui/script/TWindowStyle.h"

namespace {

class WindowStyleTest : public ScriptFixture {
 protected:
  // A style over the global `w` (a table or not).
  void Setup(const char* text) {
    ASSERT_TRUE(RunScriptText(L(), text, "style")) << Log();
    lua_pushliteral(L(), "w");
    lua_gettable(L(), LUA_GLOBALSINDEX);
    mTable = std::make_unique<TLuaTable>(L());
    mStyle = std::make_unique<TWindowStyle>(mTable.get());
  }
  lua_State* L() { return mScript.GetState(); }

  TScript mScript;
  std::unique_ptr<TLuaTable> mTable;
  std::unique_ptr<TWindowStyle> mStyle;
};

TEST_F(WindowStyleTest, LookupOrder) {
  Setup(
      "grand = { font = 'grand', size = 9 }"
      "gCurrentDefaultStyle = { font = 'default', parent = grand, colour = 'red' }"
      "w = { font = 'own', parent = { hidden = 1 } }");
  struct Case {
    const char* key;
    const char* expected;
  };
  for (const Case& c : {Case{"font", "own"}, Case{"colour", "red"}, Case{"size", "9"}, Case{"hidden", "none"},
                        Case{"absent", "none"}}) {
    EXPECT_STREQ(mStyle->GetString(c.key, "none").CStr(), c.expected) << c.key;
  }
  EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(WindowStyleTest, LoopingParentChainEnds) {
  Setup("s = { a = 1 }  s.parent = s  gCurrentDefaultStyle = s  w = {}");
  EXPECT_EQ(mStyle->GetNumber("a", 0), 1);
  EXPECT_EQ(mStyle->GetNumber("missing", -5), -5);
  EXPECT_EQ(lua_gettop(L()), 0);
}

// The lookup follows the window's table, the default style and its parents
// for kMaxChain steps: a key in the style at that depth is found, one a step
// deeper is not.
TEST_F(WindowStyleTest, ParentChainEndsAtItsDepthLimit) {
  // s1 is the default style (one step from the window's table), s2 its parent, ...
  Setup(
      "local t = {} "
      "for i = 40, 1, -1 do t = { parent = t, ['k' .. i] = i } end "
      "gCurrentDefaultStyle = t  w = {}");
  ASSERT_EQ(TWindowStyle::kMaxChain, 32);
  const struct {
    const char* key;
    double found;
  } cases[] = {{"k1", 1}, {"k31", 31}, {"k32", 32}, {"k33", -1}, {"k40", -1}};
  for (const auto& c : cases) EXPECT_EQ(mStyle->GetNumber(c.key, -1), c.found) << c.key;
  EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(WindowStyleTest, ConversionsAndPopBoolLogs) {
  Setup("w = { n = '12', word = 'true', yes = true, one = 1, zero = 0, t = {}, f = print }");
  EXPECT_EQ(mStyle->GetNumber("n", 0), 12);
  EXPECT_EQ(mStyle->GetNumber("word", 5), 0);
  EXPECT_TRUE(mStyle->GetBool("yes", false));
  EXPECT_TRUE(mStyle->GetBool("one", false));
  EXPECT_FALSE(mStyle->GetBool("zero", true));
  EXPECT_TRUE(mStyle->GetBool("absent", true));
  EXPECT_FALSE(mStyle->GetBool("word", true));
  EXPECT_FALSE(mStyle->GetBool("t", true));
  EXPECT_NE(Log().find("PopBool used on lua string true"), std::string::npos) << Log();
  EXPECT_NE(Log().find("PopBool used on a type that isn't a number, a boolean, or nil. (type: 5)"),
            std::string::npos)
      << Log();
  // Any value found is wrapped, table or not.
  std::unique_ptr<TLuaTable> t(mStyle->GetTable("n"));
  std::unique_ptr<TLuaFunction> f(mStyle->GetFunction("f"));
  EXPECT_TRUE(t && f);
  EXPECT_EQ(mStyle->GetTable("absent"), nullptr);
  EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(WindowStyleTest, NonTableStyleReadsGlobals) {
  Setup("w = 5  width = 300");
  EXPECT_EQ(mStyle->GetNumber("width", 0), 300);
  TWindowStyle empty;
  EXPECT_EQ(empty.GetNumber("width", 7), 7);
}

}  // namespace
