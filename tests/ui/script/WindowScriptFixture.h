// A window manager with a root screen and the layout-script runtime, over a
// scratch asset folder (ScriptFixture).
#pragma once

#include <memory>
#include <string>

#include "ScriptFixture.h"
#include "ui/script/ScriptMessages.h"
#include "ui/script/TWindowScript.h"
#include "ui/window/TModalWindow.h"
#include "ui/window/TWindowManager.h"

class WindowScriptFixture : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    mManager = std::make_unique<TWindowManager>();
    mManager->Host().viewport = [] { return TRect(0, 0, 800, 600); };
    mManager->Host().time = [this] { return mNow; };
    mManager->SetMainWindow(new TScreen());
    mScript = new TWindowScript();
    mManager->SetWindowScript(mScript);
    ASSERT_EQ(Log(), "");  // the library ran cleanly
  }

  void TearDown() override {
    mManager.reset();
    ScriptFixture::TearDown();
  }

  lua_State* L() { return mScript->GetState(); }
  void Do(const std::string& text) { ASSERT_TRUE(RunScriptText(L(), text.c_str(), "test")) << Log(); }
  std::string String(const std::string& expression) {
    Do("gTestValue = tostring(" + expression + ")");
    lua_pushliteral(L(), "gTestValue");
    lua_gettable(L(), LUA_GLOBALSINDEX);
    return mScript->PopString().CStr();
  }
  // Starts `body` as the coroutine, as the main-loop script does.
  void Start(const std::string& body) {
    WriteScript("main.lua", "return function() " + body + " end");
    Rescan();
    ASSERT_TRUE(mScript->RunScript("main.lua")) << Log();
  }
  void Deliver(int type, const char* name) { mScript->DeliverMessage(new TMessage(type, name), nullptr); }
  TWindow* Find(const char* name) { return mManager->GetTopModal()->FindChild(name, -1); }

  std::unique_ptr<TWindowManager> mManager;
  TWindowScript* mScript = nullptr;  // owned by the manager
};
