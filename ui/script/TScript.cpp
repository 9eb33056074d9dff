#include "ui/script/TScript.h"

#include <cstdlib>
#include <cstring>

#include "engine/asset/TAssetManager.h"
#include "engine/core/Log.h"
#include "engine/files/TFile.h"
#include "script/core/State.h"
#include "script/lauxlib.h"
#include "script/lualib.h"
#include "ui/script/LuaWrappers.h"
#include "ui/script/StackGuard.h"

TString gScriptSearchPath = "assets/?;?;../?;../../?";

namespace {

// Registry key under which a state finds its TScript; scripts cannot reach
// the registry, so replacing the `_SCRIPT` global cannot mislead the engine.
const char kScriptKey = 0;

// The error handler of every protected call: logs the message, returns nothing.
int ErrorHandler(lua_State* L) {
  const char* msg =
      lua_type(L, 1) == LUA_TSTRING || lua_type(L, 1) == LUA_TNUMBER ? lua_tostring(L, 1) : nullptr;
  LogMessage("Lua error: %s", msg ? msg : "(error object is not a string)");
  return 0;
}

// Takes one text and drops it: the interface scripts' debug output.
int DebugOut(lua_State*) {
  return 0;
}

constexpr char kDumpText[] =
    "function _Internal_DumpEntry(key, value, indent)\n"
    "  local lead = string.rep(' ', indent) .. tostring(key) .. ' -> '\n"
    "  if type(value) == 'table' then\n"
    "    return lead .. '{\\n' .. _Internal_DumpTable(value, indent + 2) .. string.rep(' ', indent) .. "
    "'}\\n'\n"
    "  end\n"
    "  return lead .. tostring(value) .. '\\n\\n'\n"
    "end\n"
    "function _Internal_DumpTable(t, indent)\n"
    "  indent = indent or 0\n"
    "  if indent > 10 then return string.rep(' ', indent) .. '...\\n' end\n"
    "  local text = ''\n"
    "  table.foreach(t, function(k, v) text = text .. _Internal_DumpEntry(k, v, indent) end)\n"
    "  return text\n"
    "end\n"
    "function DumpTable(t)\n"
    "  DebugOut('Dump Table: \\n' .. _Internal_DumpTable(t, 2))\n"
    "end\n";

constexpr char kGetClosureText[] =
    "function GetClosure( f, ... ) return function() return f( arg[1], arg[2], arg[3], arg[4], arg[5], "
    "arg[6] ); end; end";

int AppendPiece(lua_State*, const void* p, size_t size, void* ud) {
  static_cast<std::string*>(ud)->append(static_cast<const char*>(p), size);
  return 0;
}

// Position of the current call frame; a change means a coroutine started,
// yielded or ended in between.
long FrameDepth(lua_State* L) {
  return static_cast<long>(L->ci - L->base_ci);
}

}  // namespace

// ---- TScriptCode ----------------------------------------------------------

TScriptCode::TScriptCode(const char* bytes, int size)
    : mBytes(bytes, static_cast<unsigned>(size)), mSize(size) {}

// ---- helpers --------------------------------------------------------------

TString ScriptToString(lua_State* state, int index) {
  const int type = lua_type(state, index);
  if (type != LUA_TSTRING && type != LUA_TNUMBER) return TString();
  const char* text = lua_tostring(state, index);
  return text ? TString(text, static_cast<unsigned>(lua_strlen(state, index))) : TString();
}

bool RunScriptText(lua_State* state, const char* text, const char* chunkName) {
  const int top = lua_gettop(state);
  lua_pushliteral(state, "_ALERT");
  lua_gettable(state, LUA_GLOBALSINDEX);
  int status = luaL_loadbuffer(state, text, std::strlen(text), chunkName);
  if (status == 0) status = lua_pcall(state, 0, 0, top + 1);
  if (status != 0 && status != LUA_ERRRUN && status != LUA_ERRERR) {
    // A load error never reached the handler: report it the same way.
    lua_pushcfunction(state, ErrorHandler);
    lua_insert(state, -2);
    lua_pcall(state, 1, 0, 0);
  }
  lua_settop(state, top);
  return status == 0;
}

// ---- TScript --------------------------------------------------------------

TScript::TScript(lua_State* state) : TAnimTask(nullptr), mState(state ? state : lua_open()) {
  StopTimer();
  if (!mState) std::abort();  // no memory for the one script state
  RegisterBaseFunctions();
}

TScript::~TScript() {
  DeleteTemporaries();
  lua_close(mState);
}

void TScript::RegisterBaseFunctions() {
  TStackGuard guard(mState);
  luaopen_base(mState);
  luaopen_string(mState);
  luaopen_table(mState);
  lua_settop(mState, guard.Height());
  lua_register(mState, "_ALERT", ErrorHandler);
  lua_register(mState, "DebugOut", DebugOut);
  RunScriptText(mState, kDumpText, "DumpTable");
  lua_pushliteral(mState, "_SCRIPT");
  lua_pushlightuserdata(mState, this);
  lua_settable(mState, LUA_GLOBALSINDEX);
  lua_pushlightuserdata(mState, const_cast<char*>(&kScriptKey));
  lua_pushlightuserdata(mState, this);
  lua_settable(mState, LUA_REGISTRYINDEX);
}

TScript* TScript::FromState(lua_State* state) {
  lua_pushlightuserdata(state, const_cast<char*>(&kScriptKey));
  lua_gettable(state, LUA_REGISTRYINDEX);
  auto* script = static_cast<TScript*>(lua_touserdata(state, -1));
  lua_pop(state, 1);
  return script;
}

bool TScript::IsSuspended() const {
  return mState->ci != mState->base_ci && (mState->ci->state & script::CI_YIELD) != 0;
}

int TScript::PushErrorHandler() {
  lua_pushliteral(mState, "_ALERT");
  lua_gettable(mState, LUA_GLOBALSINDEX);
  return lua_gettop(mState);
}

void TScript::AddTemporary(TLuaObjectWrapper* wrapper) {
  mTemporaries.push_back(wrapper);
}

void TScript::DeleteTemporaries() {
  // A bound function still running (a nested call from inside it) may be
  // using its table arguments: they wait for the next outermost call.
  if (TLuaObjectWrapper::ActiveCalls() > 0) return;
  std::vector<TLuaObjectWrapper*> doomed;
  doomed.swap(mTemporaries);
  for (TLuaObjectWrapper* wrapper : doomed) delete wrapper;
}

bool TScript::DeliverCall() {
  lua_pop(mState, 1);
  return false;
}

// The state waits in a yield: the call becomes a closure over its first six
// arguments, offered to the coroutine, or else called above the waiting frame.
int TScript::RunSuspended(int nargs, int nresults) {
  const int funcIndex = lua_gettop(mState) - nargs;
  lua_pushliteral(mState, "GetClosure");
  lua_gettable(mState, LUA_GLOBALSINDEX);
  if (!lua_isfunction(mState, -1)) {
    lua_pop(mState, 1);
    RunScriptText(mState, kGetClosureText, "GetClosure");
    lua_pushliteral(mState, "GetClosure");
    lua_gettable(mState, LUA_GLOBALSINDEX);
  }
  lua_insert(mState, funcIndex);
  PushErrorHandler();
  lua_insert(mState, funcIndex);
  int status = lua_pcall(mState, nargs + 1, 1, funcIndex);
  if (status != 0) {
    lua_remove(mState, funcIndex);
    return status;
  }
  const long depth = FrameDepth(mState);
  TLuaFunction closure(mState);  // pops it; kept alive while offered
  closure.Push();
  if (DeliverCall()) return 0;
  // Not taken: call it here. A failed resume inside DeliverCall may have
  // unwound the frame that held the handler, so a fresh one is pushed.
  const bool sameFrame = FrameDepth(mState) == depth && lua_gettop(mState) >= funcIndex;
  if (sameFrame) lua_settop(mState, funcIndex - 1);
  const int handler = PushErrorHandler();
  closure.Push();
  status = lua_pcall(mState, 0, nresults, handler);
  lua_remove(mState, handler);
  return status;
}

int TScript::RunFunction(int nargs, int nresults) {
  DeleteTemporaries();
  int status;
  if (IsSuspended() && nresults <= 1) {
    status = RunSuspended(nargs, nresults);
  } else {
    const int handler = lua_gettop(mState) - nargs;
    PushErrorHandler();
    lua_insert(mState, handler);
    status = lua_pcall(mState, nargs, nresults, handler);
    lua_remove(mState, handler);
  }
  if (status != 0) {
    if (nresults > 1)
      LogMessage("TScript::RunFunction failure. Too many return results? (%d, FAILURE CODE %d)", nresults,
                 status);
    return status;
  }
  if (!IsSuspended() && nresults == 1 && lua_isfunction(mState, -1)) StartCoroutine();
  return 0;
}

void TScript::StartCoroutine() {
  if (TimeSinceDue() == -1) SetTimer(0, true, true, false);
  if (lua_resume(mState, 0) != 0) {
    const char* msg = lua_tostring(mState, -1);
    LogMessage("lua_resume error: %s", msg ? msg : "(error object is not a string)");
    lua_pop(mState, 1);
    StopTimer();
  }
}

int TScript::Resume(int nargs) {
  DeleteTemporaries();
  if (!IsSuspended()) {
    // Resuming anything else would start whatever function lies on the stack.
    lua_pop(mState, nargs);
    return LUA_ERRRUN;
  }
  const int status = lua_resume(mState, nargs);
  if (status != 0) {
    const char* msg = lua_tostring(mState, -1);
    LogMessage("lua_resume ERROR: %s", msg ? msg : "(error object is not a string)");
    lua_pop(mState, 1);
  }
  return status;
}

bool TScript::OnTimer() {
  if (!IsSuspended() || Resume(0) != 0 || !IsSuspended()) StopTimer();
  return true;
}

TScriptCodeRef TScript::LoadScriptCode(const TString& name, const TString& searchPath, TString* error) {
  (void)searchPath;  // names are logical; the compile state needs no path
  if (name.IsEmpty()) return nullptr;
  TAssetManager* assets = TAssetManager::Get();
  if (assets) {
    if (TScriptCodeRef code = AssetCast<TScriptCode>(assets->Find(name))) return code;
  }
  lua_State* compiler = lua_open();
  if (!compiler) return nullptr;
  TScriptCodeRef code;
  if (luaL_loadfile(compiler, name.CStr()) != 0) {
    if (error) *error = ScriptToString(compiler, -1);
  } else {
    std::string bytes;
    if (lua_dump(compiler, AppendPiece, &bytes))
      code = std::make_shared<TScriptCode>(bytes.data(), static_cast<int>(bytes.size()));
  }
  lua_close(compiler);
  if (code && assets) assets->Add(name, code);
  return code;
}

bool TScript::RunScript(const TString& name) {
  const int top = lua_gettop(mState);
  const long depth = FrameDepth(mState);
  if (name.IsEmpty() || !FileExists(name)) return false;
  TString error;
  TScriptCodeRef code = LoadScriptCode(name, gScriptSearchPath, &error);
  int status = LUA_ERRFILE;
  if (code)
    status =
        luaL_loadbuffer(mState, code->GetBytes().CStr(), static_cast<size_t>(code->GetSize()), name.CStr());
  if (status != 0) {
    const int handler = PushErrorHandler();
    if (!error.IsEmpty() || !code) {
      lua_pushstring(mState, error.IsEmpty() ? "cannot load script" : error.CStr());
    } else {
      lua_pushvalue(mState, handler - 1);  // the loader's message
    }
    lua_pcall(mState, 1, 0, 0);  // protected: a broken `_ALERT` cannot end the program
    lua_settop(mState, top);
    return false;
  }
  status = RunFunction(0, 1);
  // A started coroutine leaves the state in another frame: nothing to restore.
  if (FrameDepth(mState) == depth) lua_settop(mState, top);
  if (status != 0) {
    LogMessage("Failed to run script %s: %d", name.CStr(), status);
    return false;
  }
  return true;
}

double TScript::PopNumber() {
  const double value = lua_tonumber(mState, -1);
  lua_pop(mState, 1);
  return value;
}

TString TScript::PopString() {
  TString value = ScriptToString(mState, -1);
  lua_pop(mState, 1);
  return value;
}

void TScript::SetGlobalString(const TString& name, const TString& value) {
  lua_pushstring(mState, name.CStr());
  lua_pushstring(mState, value.CStr());
  lua_settable(mState, LUA_GLOBALSINDEX);
}
