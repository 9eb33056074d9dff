// Tagged values and the collectable objects of the script machine.
//
// A Value is a type tag plus an 8-byte payload. Collectable objects start with
// GCHeader and are owned by the collector (Gc.h); everything here is plain
// data laid out for speed: strings carry their hash, tables an array part.
#pragma once

#include "script/lua.h"

#include <cstdint>
#include <cstring>

struct lua_State;

namespace script {

struct GCObject;
struct LString;
struct Table;
struct Udata;
struct Proto;
struct UpVal;
union Closure;

using Instruction = std::uint32_t;

// Mark bits of GCHeader::marked.
constexpr std::uint8_t kMarkBit = 1 << 0;
constexpr std::uint8_t kFinalisePendingBit = 1 << 1; // userdata: __gc not yet run
constexpr std::uint8_t kWeakKeyBit = 1 << 1;         // tables
constexpr std::uint8_t kWeakValueBit = 1 << 2;       // tables
constexpr std::uint8_t kFixedBit = 1 << 4;           // never collected

struct GCHeader {
  GCObject* next; // next object of the owning collector list
  std::uint8_t tt;
  std::uint8_t marked;
};

struct Value {
  union {
    GCObject* gc;
    void* p;
    lua_Number n;
    int b;
  };
  int tt;
};

// Strings and wide strings share one layout: for a wide string `len` counts
// 16-bit units and the data is lua_WChar[len + 1].
struct LString : GCHeader {
  std::uint8_t reserved; // 1..22 for the reserved words, else 0
  std::uint32_t hash;
  std::uint32_t len;
  const char* data() const { return reinterpret_cast<const char*>(this + 1); }
  char* data() { return reinterpret_cast<char*>(this + 1); }
  const lua_WChar* wdata() const { return reinterpret_cast<const lua_WChar*>(this + 1); }
  lua_WChar* wdata() { return reinterpret_cast<lua_WChar*>(this + 1); }
};

// A userdata block; `len` odd (1) marks a boxed pointer whose block holds one
// void* to an engine object.
struct Udata : GCHeader {
  Table* metatable;
  std::uint32_t len;
  void* block() { return this + 1; } // the data block follows the header
};

struct LocVar {
  LString* name;
  int startpc; // first instruction where the variable is live
  int endpc;   // first instruction where it is dead
};

// A compiled function: produced by the parser, read and written by the chunk
// reader/writer.
struct Proto : GCHeader {
  Value* k;              // constants: nil, numbers, strings, wide strings
  Instruction* code;
  Proto** p;             // nested prototypes
  int* lineinfo;         // line of each instruction (empty or sizecode long)
  LocVar* locvars;
  LString** upvalues;    // upvalue names (empty or nups long)
  LString* source;
  int sizek;
  int sizecode;
  int sizep;
  int sizelineinfo;
  int sizelocvars;
  int sizeupvalues;
  int lineDefined;
  GCObject* gclist;
  std::uint8_t nups;
  std::uint8_t numparams;
  std::uint8_t is_vararg;
  std::uint8_t maxstacksize;
};

// Open while `v` points into a stack (then it sits in the thread's open list,
// highest slot first); closed when `v` points at `value`.
struct UpVal : GCHeader {
  Value* v;
  Value value;
};

struct ClosureHeader : GCHeader {
  std::uint8_t isC;
  std::uint8_t nupvalues;
  GCObject* gclist;
};

struct CClosure : ClosureHeader {
  lua_CFunction f;
  Value upvalue[1];
};

struct LClosure : ClosureHeader {
  Proto* p;
  Value g; // environment table
  UpVal* upvals[1];
};

union Closure {
  CClosure c;
  LClosure l;
};

struct Node {
  Value key;
  Value val;
  Node* next; // chain of keys with the same main position
};

struct Table : GCHeader {
  std::uint8_t flags;     // bit e set: no handler for event e (cleared on raw set)
  std::uint8_t lsizenode; // log2 of the node count
  Table* metatable;       // never null
  Value* array;
  Node* node;
  Node* firstfree;        // free nodes are taken from here downwards
  GCObject* gclist;
  int sizearray;
};

// Every collectable object, viewed through its header.
struct GCObject : GCHeader {};

template <typename T> GCObject* obj2gco(T* p) { return reinterpret_cast<GCObject*>(static_cast<GCHeader*>(p)); }

// ---- value helpers --------------------------------------------------------

inline bool ttisnil(const Value* o) { return o->tt == LUA_TNIL; }
inline bool ttisnumber(const Value* o) { return o->tt == LUA_TNUMBER; }
inline bool ttisstring(const Value* o) { return o->tt == LUA_TSTRING; }
inline bool ttiswstring(const Value* o) { return o->tt == LUA_TWSTRING; }
inline bool ttistable(const Value* o) { return o->tt == LUA_TTABLE; }
inline bool ttisfunction(const Value* o) { return o->tt == LUA_TFUNCTION; }
inline bool ttisboolean(const Value* o) { return o->tt == LUA_TBOOLEAN; }
inline bool ttisuserdata(const Value* o) { return o->tt == LUA_TUSERDATA; }
inline bool ttisthread(const Value* o) { return o->tt == LUA_TTHREAD; }
inline bool ttislightuserdata(const Value* o) { return o->tt == LUA_TLIGHTUSERDATA; }
inline bool iscollectable(const Value* o) { return o->tt >= LUA_TSTRING; }
inline bool isfalse(const Value* o) { return o->tt == LUA_TNIL || (o->tt == LUA_TBOOLEAN && o->b == 0); }

inline LString* tsvalue(const Value* o) { return reinterpret_cast<LString*>(o->gc); }
inline Table* hvalue(const Value* o) { return reinterpret_cast<Table*>(o->gc); }
inline Closure* clvalue(const Value* o) { return reinterpret_cast<Closure*>(o->gc); }
inline Udata* uvalue(const Value* o) { return reinterpret_cast<Udata*>(o->gc); }
inline lua_State* thvalue(const Value* o) { return reinterpret_cast<lua_State*>(o->gc); }
inline lua_Number nvalue(const Value* o) { return o->n; }

inline void setnilvalue(Value* o) { o->tt = LUA_TNIL; }
inline void setnvalue(Value* o, lua_Number n) { o->n = n; o->tt = LUA_TNUMBER; }
inline void setbvalue(Value* o, int b) { o->b = b != 0; o->tt = LUA_TBOOLEAN; }
inline void setpvalue(Value* o, void* p) { o->p = p; o->tt = LUA_TLIGHTUSERDATA; }
inline void setgcvalue(Value* o, const void* gc, int tt)
{
  o->gc = static_cast<GCObject*>(const_cast<void*>(gc));
  o->tt = tt;
}
inline void setsvalue(Value* o, LString* s) { setgcvalue(o, s, s->tt); } // string or wide string
inline void sethvalue(Value* o, Table* t) { setgcvalue(o, t, LUA_TTABLE); }
inline void setclvalue(Value* o, Closure* c) { setgcvalue(o, c, LUA_TFUNCTION); }
inline void setuvalue(Value* o, Udata* u) { setgcvalue(o, u, LUA_TUSERDATA); }
inline void setthvalue(Value* o, lua_State* th) { setgcvalue(o, th, LUA_TTHREAD); }
inline void setobj(Value* dst, const Value* src) { *dst = *src; }

// Shared immutable nil.
extern const Value luaO_nilobject;

// ---- conversions and shared helpers (Object.cpp) -------------------------

// The one double-to-integer conversion: truncates toward zero; NaN and values
// outside the 64-bit range give 0.
std::int64_t luaO_toint64(lua_Number n);
// Low 32 bits of luaO_toint64, as used by the bit operators.
inline std::uint32_t luaO_touint32(lua_Number n) { return static_cast<std::uint32_t>(luaO_toint64(n)); }
// Clamps to int range (0 for NaN), for sizes and indices.
int luaO_toint(lua_Number n);

// "%.14g" formatting, independent of the C locale; buff holds >= 32 bytes.
int luaO_number2str(lua_Number n, char* buff);
// Decimal text to number: optional leading/trailing blanks, digits, fraction,
// exponent; no hex, inf, nan or locale comma. False on failure.
bool luaO_str2d(const char* s, std::size_t len, lua_Number* result);
// The wide-text parser (hex with binary exponent after a point, decimal).
bool luaO_wstr2d(const lua_WChar* s, std::size_t len, lua_Number* result);

bool luaO_rawequalObj(const Value* a, const Value* b);
int luaO_log2(unsigned int x); // floor(log2 x), -1 for 0
int luaO_encodehint(int x);    // table constructor size hint
// Array size from a size hint; exponents too large for a table saturate.
inline int luaO_decodehint(int b) { return (b >> 3) > 24 ? 0x7FFFFFFF : (b & 7) << (b >> 3); }

// Formats with %s %c %d %f %% and pushes the result on the stack.
const char* luaO_pushvfstring(lua_State* L, const char* fmt, va_list args);
const char* luaO_pushfstring(lua_State* L, const char* fmt, ...);
// Chunk identifier for messages; out holds bufflen bytes.
void luaO_chunkid(char* out, const char* source, int bufflen);

} // namespace script
