// Compiled chunks: the byte-code reader and writer.
#pragma once

#include "script/core/State.h"
#include "script/core/Stream.h"

namespace script {

// Reads a compiled chunk (the first byte, 27, not yet consumed); raises a
// run-time error without position on a bad chunk.
Proto* luaU_undump(lua_State* L, ZIO* z, Mbuffer* buff);
// Writes f and its nested prototypes through w.
int luaU_dump(lua_State* L, const Proto* f, lua_Chunkwriter w, void* data);

} // namespace script
