// The collector: stop-the-world mark and sweep with weak tables and finalisers.
//
// Invariant: every collectable object is on exactly one list of the global
// state (rootgc, rootudata, tmudata, a string-table chain or a thread's open
// upvalues) and is reachable from the roots (the registry, the default and
// per-type metatables, the main thread and the running thread) or garbage.
// Outside a collection every mark bit (kMarkBit) is clear.
#pragma once

#include "script/core/State.h"

namespace script {

// Links a new object onto rootgc.
void luaC_link(lua_State* L, GCHeader* o, std::uint8_t tt);
// Collects when the bytes in use have reached the threshold.
void luaC_checkGC(lua_State* L);
// One full cycle; runs the pending finalisers afterwards.
void luaC_collectgarbage(lua_State* L);
// Runs every pending finaliser (state close), repeating after errors.
void luaC_callallgcTM(lua_State* L);
// Marks every userdata with a finaliser as pending (state close).
void luaC_separateall(lua_State* L);
// Frees everything (state close).
void luaC_freeall(lua_State* L);

// When set, every allocation check collects (used by the stress tests).
void luaC_setstress(lua_State* L, bool on);

} // namespace script
