// Threads, call frames and the global state shared by all threads of a state.
#pragma once

#include "script/core/Object.h"

#include <cstddef>

namespace script {

// Call-frame state flags.
constexpr int CI_C = 1 << 0;     // running a C function
constexpr int CI_LUA = 1 << 1;   // running a Lua function
constexpr int CI_YIELD = 1 << 2; // C function that yielded

struct CallInfo {
  Value* base;  // first slot of the frame (the function is just below)
  Value* top;   // end of the frame's window
  int state;
  const Instruction* savedpc; // Lua functions only
  int tailcalls;              // tail calls lost in this frame
  int nresults;               // results the caller expects (LUA_MULTRET: all)
};

// A chain of growable bytes used by the lexer, concatenation and the chunk reader.
struct Mbuffer {
  char* buffer;
  std::size_t size;
};

constexpr int kBasicCiSize = 8;
constexpr int kBasicStackSize = 40;
constexpr int kExtraStack = 5;
constexpr int kMaxCalls = 4096;     // call frames before "stack overflow"
constexpr int kMaxCCalls = 200;     // nested C calls before "C stack overflow"
constexpr int kMaxStackValues = 2048; // lua_checkstack limit

// Tag-method events, in the order of the fixed names.
enum TMS {
  TM_INDEX,
  TM_NEWINDEX,
  TM_GC,
  TM_MODE,
  TM_EQ, // last event cached in Table::flags
  TM_ADD,
  TM_SUB,
  TM_MUL,
  TM_DIV,
  TM_POW,
  TM_UNM,
  TM_LT,
  TM_LE,
  TM_CONCAT,
  TM_CALL,
  TM_N
};

struct StringTable {
  GCObject** hash;
  std::uint32_t nuse; // number of entries
  int size;           // power of two
};

struct GlobalState {
  StringTable strt;
  lua_Alloc frealloc;
  void* ud;
  GCObject* rootgc;       // every collectable object but strings and userdata
  GCObject* rootudata;    // userdata
  GCObject* tmudata;      // userdata waiting for their finaliser
  Mbuffer buff;           // scratch buffer
  std::size_t GCthreshold;
  std::size_t nblocks;    // bytes in use
  lua_CFunction panic;
  Value registry;
  Value defaultmeta;
  lua_State* mainthread;
  Node dummynode[1];      // the shared empty node part
  LString* tmname[TM_N];
  Value typemeta[LUA_NUMTYPES];
  LString* memerrmsg;     // "not enough memory", fixed
  int nestedResumes;      // coroutine resumes active on the machine stack
  bool gcstress;          // collect at every check (tests)
  bool budgeted;          // an instruction budget is set (luaV_setbudget)
  std::uint64_t budget;   // instructions left to run
};

struct LongJmp; // the current error recovery point (Do.cpp)

} // namespace script

// A thread: its stack, call frames and error recovery point.
struct lua_State : script::GCHeader {
  script::Value* top;  // first free slot
  script::Value* base; // base of the current function
  script::GlobalState* l_G;
  script::CallInfo* ci; // current frame
  script::Value* stack_last; // last usable slot
  script::Value* stack;
  int stacksize;
  script::CallInfo* end_ci;
  script::CallInfo* base_ci;
  unsigned short size_ci;
  unsigned short nCcalls;
  int allocTag;            // handed to the allocation hook
  script::Value gt;        // table of globals
  script::GCObject* openupval;
  script::GCObject* gclist;
  script::LongJmp* errorJmp;
  std::ptrdiff_t errfunc;  // stack offset of the error handler, 0 for none
};

namespace script {

inline GlobalState* G(lua_State* L) { return L->l_G; }
inline Value* registry(lua_State* L) { return &L->l_G->registry; }
inline Value* gt(lua_State* L) { return &L->gt; }

inline std::ptrdiff_t savestack(lua_State* L, const Value* p) { return reinterpret_cast<const char*>(p) - reinterpret_cast<const char*>(L->stack); }
inline Value* restorestack(lua_State* L, std::ptrdiff_t n) { return reinterpret_cast<Value*>(reinterpret_cast<char*>(L->stack) + n); }

// Thread creation and freeing (State.cpp).
lua_State* luaE_newthread(lua_State* L);
void luaE_freethread(lua_State* L, lua_State* L1);

} // namespace script
