// The parser: recursive descent over the tokens with direct code generation.
#pragma once

#include "script/core/Lexer.h"

namespace script {

// Kinds of expression descriptors.
enum expkind {
  VVOID,      // no value
  VNIL,
  VTRUE,
  VFALSE,
  VK,         // info = constant index
  VLOCAL,     // info = local register
  VUPVAL,     // info = upvalue index
  VGLOBAL,    // info = constant index of the name
  VINDEXED,   // info = table register, aux = key RK
  VJMP,       // info = pc of the test's jump
  VRELOCABLE, // info = pc of an instruction whose A can be set
  VNONRELOC,  // info = result register
  VCALL       // info = pc of the CALL
};

constexpr int NO_JUMP = -1;

struct expdesc {
  expkind k;
  int info;
  int aux;
  int t; // patch list of "exit when true"
  int f; // patch list of "exit when false"
};

struct upvaldesc {
  expkind k; // VLOCAL or VUPVAL in the enclosing function
  int info;
};

struct BlockCnt;

constexpr int kMaxUpvalues = 32;
constexpr int kMaxVars = 200;
constexpr int kMaxParams = 100;

struct FuncState {
  Proto* f;
  Table* h;           // constant value -> index
  FuncState* prev;
  LexState* ls;
  lua_State* L;
  BlockCnt* bl;
  int pc;             // next instruction
  int lasttarget;     // pc of the last jump target
  int jpc;            // jumps pending to the next instruction
  int freereg;
  int nk;
  int np;
  int nlocvars;
  int nactvar;
  upvaldesc upvalues[kMaxUpvalues];
  int actvar[kMaxVars]; // locvars index of each active variable
};

// Compiles a chunk; `first` is its first character, already read from z.
Proto* luaY_parser(lua_State* L, ZIO* z, Mbuffer* buff, int first);

} // namespace script
