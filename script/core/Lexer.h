// The lexer: turns a chunk (8-bit or UTF-16LE) into tokens.
#pragma once

#include "script/core/State.h"
#include "script/core/Stream.h"

namespace script {

constexpr int FIRST_RESERVED = 257;

enum RESERVED {
  TK_AND = FIRST_RESERVED, TK_BREAK, TK_CONTINUE, TK_DO, TK_ELSE, TK_ELSEIF, TK_END, TK_FALSE,
  TK_FOR, TK_FUNCTION, TK_IF, TK_IN, TK_LOCAL, TK_NIL, TK_NOT, TK_OR, TK_REPEAT, TK_RETURN,
  TK_THEN, TK_TRUE, TK_UNTIL, TK_WHILE,
  TK_NAME, TK_CONCAT, TK_DOTS, TK_EQ, TK_GE, TK_LE, TK_NE, TK_NUMBER, TK_STRING, TK_WSTRING,
  TK_SHL, TK_SHR, TK_EOS
};

constexpr int NUM_RESERVED = TK_WHILE - FIRST_RESERVED + 1;

union SemInfo {
  lua_Number r;
  LString* ts; // names, strings and wide strings
};

struct Token {
  int token;
  SemInfo seminfo;
};

struct FuncState;

struct LexState {
  int current;          // current character
  int linenumber;
  int lastline;         // line of the last token consumed
  Token t;              // current token
  Token lookahead;
  FuncState* fs;        // function being compiled
  lua_State* L;
  ZIO* z;
  Mbuffer* buff;        // token text
  std::size_t nbuff;    // bytes used in buff
  LString* source;
  int nestlevel;        // syntax nesting depth
};

void luaX_init(lua_State* L);
// Starts reading; `first` is the first character, already taken from z.
void luaX_setinput(lua_State* L, LexState* ls, ZIO* z, LString* source, int first);
void luaX_next(LexState* ls);
void luaX_lookahead(LexState* ls);
[[noreturn]] void luaX_syntaxerror(LexState* ls, const char* msg);
[[noreturn]] void luaX_errorline(LexState* ls, const char* msg, const char* near, int line);
void luaX_checklimit(LexState* ls, int val, int limit, const char* msg);
const char* luaX_token2str(LexState* ls, int token, char* buff);

} // namespace script
