/*
 * Publishes the profile manager's methods as Lua globals and takes them away again. Both
 * directions fetch the Lua state afresh through the window manager and work from one shared name
 * list, so what was bound is exactly what gets cleared. The bindings go through a plain manager
 * pointer, so they have to be removed before that manager is destroyed.
 */
#include "game/frontend/profiles/ScriptFunctions.h"

#include "game/frontend/profiles/ProfileManager.h"
#include "ui/script/ScriptBinding.h"
#include "ui/script/TWindowScript.h"
#include "ui/window/TWindowManager.h"

namespace {

// The position links a name to its method: RegisterScriptFunctions picks names by index, so a
// reordered entry would bind a script name to another method.
constexpr const char* kNames[] = {
    "ToggleFullScreen", "ToggleSoundMute",       "SetCurrentGameMode", "GetNumUsers", "CreateNewUser",
    "SetCurrentUser",   "ChangeCurrentUserName", "DeleteUser",         "IsNameInUse", "QuitToMainMenu"};

lua_State* LayoutState() {
  TWindowManager* manager = TWindowManager::Instance();
  TWindowScript* script = manager ? manager->GetWindowScript() : nullptr;
  return script ? script->GetState() : nullptr;
}

}  // namespace

void RegisterScriptFunctions(ProfileManager* manager) {
  lua_State* L = LayoutState();
  if (!L) return;
  BindMember(L, kNames[0], manager, &ProfileManager::ToggleFullScreen);
  BindMember(L, kNames[1], manager, &ProfileManager::ToggleSoundMute);
  BindMember(L, kNames[2], manager, &ProfileManager::SetCurrentGameMode);
  BindMember(L, kNames[3], manager, &ProfileManager::GetNumUsers);
  BindMember(L, kNames[4], manager, &ProfileManager::CreateNewUser);
  BindMember(L, kNames[5], manager, &ProfileManager::SetCurrentUser);
  BindMember(L, kNames[6], manager, &ProfileManager::ChangeCurrentUserName);
  BindMember(L, kNames[7], manager, &ProfileManager::DeleteUser);
  BindMember(L, kNames[8], manager, &ProfileManager::IsNameInUse);
  BindMember(L, kNames[9], manager, &ProfileManager::QuitToMainMenu);
}

void UnregisterScriptFunctions() {
  lua_State* L = LayoutState();
  if (!L) return;
  for (const char* name : kNames) {
    lua_pushstring(L, name);
    lua_pushnil(L);
    lua_settable(L, LUA_GLOBALSINDEX);
  }
}
