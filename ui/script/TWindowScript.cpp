// The layout-script runtime: construction, window types, the creation stack
// and message delivery. The bound functions are in WindowScriptFunctions.cpp.
#include "ui/script/TWindowScript.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/services/TEngine.h"
#include "script/lauxlib.h"
#include "ui/script/LuaWrappers.h"
#include "ui/script/ScriptBinding.h"
#include "ui/script/ScriptMessages.h"
#include "ui/script/StackGuard.h"
#include "ui/script/TWindowClassLinks.h"
#include "ui/script/TWindowStyle.h"
#include "ui/window/TWindow.h"
#include "ui/window/TWindowManager.h"

extern const unsigned char kScreenInitChunk[];
extern const size_t kScreenInitChunkSize;

namespace {

// Letters, digits and underscores, not starting with a digit: the name is
// written into script text and must not be able to add code.
bool IsIdentifier(const TString& name) {
  const char* p = name.CStr();
  // An empty name is refused here. The casts matter because the ctype functions are undefined for
  // negative char values.
  if (!*p || std::isdigit(static_cast<unsigned char>(*p))) return false;
  for (; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    // "Text2" and "_a" pass, while "2Text" or "a')" fail; the 0x80 test keeps out letters that a
    // locale might accept.
    if (!(std::isalnum(c) || c == '_') || c >= 0x80) return false;
  }
  return true;
}

}  // namespace

TWindowScript::TWindowScript(lua_State* state) : TScript(state) {
  BindFunctions();
  // The factories are read once, here, so links installed after construction do not change these
  // entries. A null factory is still registered: its constructor function exists, and
  // GenericCreate reports the type when it is used.
  RegisterWindowType("Bitmap", WindowClassLinks().GetFactory("Bitmap"));
  RegisterWindowType("Button", WindowClassLinks().GetFactory("Button"));
  RegisterWindowType("Text", WindowClassLinks().GetFactory("Text"));
  RegisterWindowType("TextEdit", WindowClassLinks().GetFactory("TextEdit"));
  RegisterWindowType("Window", &TWindow::Create);
  RegisterMessageMetatable(GetState());
  RunLibrary();
}

TWindowScript::~TWindowScript() {
  StopMovie();
  if (TEngine* engine = TEngine::Instance()) engine->GetTaskList()->Remove(this);
}

void TWindowScript::RunLibrary() {
  lua_State* L = GetState();
  TStackGuard guard(L);
  const int handler = PushErrorHandler();
  int status = luaL_loadbuffer(L, reinterpret_cast<const char*>(kScreenInitChunk), kScreenInitChunkSize,
                               "gScreenInit");
  if (status == 0) status = lua_pcall(L, 0, 0, handler);
  // A load failure leaves its message on the stack without passing through the handler, so only
  // the status is logged here; the guard drops whatever remains.
  if (status != 0) LogMessage("The interface script library failed to run (%d)", status);
}

void TWindowScript::OnAttachManager(TWindowManager* manager) {
  mManager = manager;
  if (!manager) return;
  RegisterWindowType("XSellWindow", WindowClassLinks().GetFactory("XSellWindow"));
  BindMember(GetState(), "SetTopModalOnly", manager, &TWindowManager::SetTopModalOnly);
  if (TEngine* engine = TEngine::Instance()) {
    TTaskList* tasks = engine->GetTaskList();
    // Attaching again must not list the task twice.
    if (!tasks->Contains(this)) tasks->Add(this);
  }
}

bool TWindowScript::RegisterWindowType(const TString& name, TWindowFactory factory) {
  if (!IsIdentifier(name)) {
    LogMessage("RegisterWindowType: refused the type name '%s'", name.CStr());
    return false;
  }
  // For "Button" this defines Button(table), which calls Creating, stores the type name in
  // table.typename and returns a closure that runs DoWindow(table). GenericCreate later reads that
  // field to find the factory.
  const TString text = TString::Format(
      "function %s( table )\tCreating( '%s', table );\ttable.typename='%s';\n"
      "\treturn function() DoWindow( table ) end end;",
      name.CStr(), name.CStr(), name.CStr());
  if (!RunScriptText(GetState(), text.CStr(), "RegisterWindowType")) return false;
  // Stored only after the constructor function was defined, so a failed definition adds no type.
  // Registering a name again replaces both the function and the factory.
  mTypes[name] = factory;
  return true;
}

// ---- The creation stack ----------------------------------------------------

void TWindowScript::ResetCreation(TWindow* window) {
  mCreation.clear();
  if (window) mCreation.push_back(window);
}

void TWindowScript::PushCreation(TWindow* window) {
  mCreation.push_back(window);
}

void TWindowScript::PopWindow() {
  // The bottom entry stays, so surplus pops cannot remove the current modal window.
  if (mCreation.size() >= 2) mCreation.pop_back();
}

bool TWindowScript::AddWindow(TWindow* window) {
  TWindow* parent = GetCreationTop();
  // A null entry on top also refuses, so the children of a window that was not made are not made
  // either. The describing table is still on the script stack on this path, and the caller must
  // pop it.
  if (!parent || !parent->AddChild(window, true)) return false;
  lua_State* L = GetState();
  {
    TLuaTable table(L);  // the describing table (popped)
    TWindowStyle style(&table);
    window->OnCreate(&style);
  }
  mCreation.push_back(window);
  // These globals hold the size of the window added last, read after OnCreate has applied the
  // style.
  lua_pushliteral(L, "gDialogWidth");
  lua_pushnumber(L, window->GetWidth());
  lua_settable(L, LUA_GLOBALSINDEX);
  lua_pushliteral(L, "gDialogHeight");
  lua_pushnumber(L, window->GetHeight());
  lua_settable(L, LUA_GLOBALSINDEX);
  return true;
}

// Every call pushes exactly one creation entry when the stack is not empty
// (a null one when no window was made), so the library's PopWindow after the
// children never pops the parent.
int TWindowScript::GenericCreate(lua_State* L) {
  // Raises a script error for a non-table before any C++ object exists in this function, so no
  // destructor can be skipped.
  luaL_checktype(L, 1, LUA_TTABLE);
  TString typeName;
  {
    // TLuaTable pops what it wraps, so it gets a copy and the argument stays at index 1.
    lua_pushvalue(L, 1);
    TLuaTable table(L);
    typeName = TWindowStyle(&table).GetString("typename", TString());
  }
  if (mCreation.empty()) return 0;
  const auto found = mTypes.find(typeName);
  const TWindowFactory factory = found == mTypes.end() ? nullptr : found->second;
  TWindow* window = factory ? factory() : nullptr;
  if (window == reinterpret_cast<TWindow*>(factory)) window = nullptr;
  if (!window) {
    // Logs each unknown type name once, however many windows ask for it.
    if (mReportedTypes.insert(typeName).second)
      LogMessage("GenericCreate: no window type '%s'", typeName.CStr());
    // With [modal] this gives [modal, null], and the matching PopWindow restores [modal].
    mCreation.push_back(nullptr);
    return 0;
  }
  lua_pushvalue(L, 1);
  if (!AddWindow(window)) {
    lua_pop(L, 1);
    delete window;
    mCreation.push_back(nullptr);
  }
  return 0;
}

// ---- Delivery ----------------------------------------------------------------

void TWindowScript::PushForScript(TMessage* message) {
  if (!message) {
    // A null message becomes an empty script action, so a resumed coroutine still receives a
    // message as its first value.
    PushMessage(GetState(), new TMessage(TMessage::kScriptAction, TString()));
  } else if (message->IsKindOf(TLuaMessageWrapper::ClassId())) {
    auto* wrapper = static_cast<TLuaMessageWrapper*>(message);
    wrapper->PushObject();
    delete wrapper;
  } else {
    PushMessage(GetState(), message);
  }
}

void TWindowScript::QueueValue(const char* name, const char* text) {
  lua_State* L = GetState();
  lua_pushstring(L, name);
  // The value was on top; moving the name below it gives the key, value order that lua_settable
  // needs.
  lua_insert(L, -2);
  lua_settable(L, LUA_GLOBALSINDEX);
  RunScriptText(L, text, "DeliverMessage");
}

bool TWindowScript::DeliverMessage(TMessage* message, TLuaFunction* command) {
  lua_State* L = GetState();
  if (IsSuspended()) {
    if (mRunState != kWaitingForMessage) {
      delete message;
      if (command) {
        TStackGuard guard(L);
        command->Call();
      }
      return false;
    }
    // The listener must run before PushForScript, which may delete the message.
    if (mListener)
      mListener(message ? message->type : TMessage::kScriptAction, message ? message->text : TString());
    PushForScript(message);
    int values = 1;
    if (command) {
      command->Push();
      values = 2;
    }
    // Set before resuming, because the coroutine may call HandleGetMessage again during Resume and
    // set kWaitingForMessage; a later assignment would overwrite that.
    mRunState = kReady;
    if (Resume(values) != 0) mRunState = kDeliveryFailed;
    return true;
  }
  // Taken only on the queueing path, since the resume above changes the call frame.
  TStackGuard guard(L);
  if (message) {
    if (mListener) mListener(message->type, message->text);
    PushForScript(message);
    QueueValue("gMessageToQueue", "table.insert(gMessageQueue,gMessageToQueue); gMessageToQueue=nil;");
  }
  if (command) {
    command->Push();
    QueueValue("gMessageCommand", "table.insert(gCommandQueue,gMessageCommand); gMessageCommand=nil;");
  }
  return true;
}

bool TWindowScript::DeliverCall() {
  // A coroutine that yielded by other means would take the closure as the
  // result of its yield and never call it: the caller calls it instead.
  if (mRunState != kWaitingForMessage) return TScript::DeliverCall();
  lua_State* L = GetState();
  // The nil takes the message's place, so the closure arrives as the second value, where
  // DeliverMessage puts a command.
  lua_pushnil(L);
  lua_insert(L, -2);
  mRunState = kReady;
  if (Resume(2) != 0) {
    mRunState = kDeliveryFailed;
    // False makes RunSuspended call the closure itself.
    return false;
  }
  return true;
}

bool TWindowScript::OnTimer() {
  // A time-out ends the wait, and the base class then resumes with no values, so the script sees
  // nil instead of a message. The state changes first because the coroutine may start a new wait
  // during that resume.
  if (IsSuspended() && mRunState == kWaitingForMessage) mRunState = kReady;
  return TScript::OnTimer();
}

int TWindowScript::HandleGetMessage(lua_State* L) {
  if (lua_gettop(L) == 1) {
    const double ms = lua_tonumber(L, 1);
    // Negative and NaN times become 0 and large ones are capped at 1000000000, which keeps the
    // conversion to int in range; 1500.7 gives 1500.
    SetTimer(ms > 0 ? (ms < 1e9 ? static_cast<int>(ms) : 1000000000) : 0, true, true, false);
  } else {
    // Without exactly one argument there is no time-out, and the coroutine waits until a message
    // or a call is delivered.
    StopTimer();
  }
  mRunState = kWaitingForMessage;
  lua_pushliteral(L, "gYieldResult");
  lua_gettable(L, LUA_GLOBALSINDEX);
  // The result of lua_yield must be returned directly, as it tells the interpreter to suspend. The
  // values of the next resume become the results of this call in the script.
  return lua_yield(L, 1);
}

// ---- Button actions ------------------------------------------------------------

TLuaAction::~TLuaAction() {
  delete mCommand;
}

void TLuaAction::Execute(TWindow* button) {
  // A button named "ok" sends "LuaAction:ok"; a null button sends just the prefix.
  auto* message =
      new TMessage(TMessage::kScriptAction, TString("LuaAction:") + (button ? button->GetName() : TString()));
  if (TWindowManager* manager = TWindowManager::Instance())
    manager->PassToScript(message, mCommand);
  else
    delete message;
}
