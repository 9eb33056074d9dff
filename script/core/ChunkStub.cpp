// Stand-in for the compiled-chunk reader and writer until they land in
// script/dump/: delete this file together with that landing.
#include "script/core/Chunk.h"

#include "script/core/Debug.h"

namespace script {

Proto* luaU_undump(lua_State* L, ZIO*, Mbuffer*)
{
  luaG_runerror(L, "binary chunks are not supported yet");
}

int luaU_dump(lua_State*, const Proto*, lua_Chunkwriter, void*) { return 0; }

} // namespace script
