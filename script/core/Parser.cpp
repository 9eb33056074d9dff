// The parser: one pass of recursive descent emitting code as it goes.
#include "script/core/Parser.h"

#include "script/core/Code.h"
#include "script/core/Func.h"
#include "script/core/Mem.h"
#include "script/core/Strings.h"
#include "script/core/Table.h"

#include <climits>
#include <cstdio>

namespace script {

// Compiles a token stream into a Proto: luaY_parser opens a FuncState for the main chunk,
// statements pull tokens through next, and expressions come back as expdesc records whose code
// stays open until a caller settles them in a register, constant or jump. The parsing routines
// share one LexState, whose fs is the innermost function being compiled; open_func and close_func
// push and pop it. Inside a function, BlockCnt records on the C++ stack form the chain of open
// scopes. Registers below nactvar belong to active locals and those from there up to freereg are
// temporaries, so chunk resets freereg to nactvar after each statement. Syntax errors do not
// return.
struct BlockCnt {
  BlockCnt* previous;
  int breaklist;    // jumps to the end of the loop
  int continuelist; // jumps to the loop's continue point
  int nactvar;      // active locals when the block began
  bool upval;       // some local of this block is captured
  bool isloop;
};

namespace {

// Bounds recursion of the parser, and so its use of the C++ stack: nested chunks and nested
// subexpressions count against the same limit.
constexpr int kMaxParserLevel = 200;
constexpr int kMaxWhileExp = 100;
constexpr int kMaxLoopNumber = 100;
constexpr int kUnaryPriority = 8;

struct Priority {
  std::uint8_t left;
  std::uint8_t right;
};
// Indexed directly by BinOpr, so the rows must stay in the order of that enum. A right priority
// lower than the left one makes an operator right associative: in 2^3^2 the inner call has limit
// 9, and 10 > 9 lets it take the second ^. For a-b-c the limit is 6, and 6 > 6 fails, so a-b is
// finished first.
const Priority kPriority[] = {
  {6, 6}, {6, 6}, {7, 7}, {7, 7},   // + - * /
  {8, 8}, {8, 8}, {8, 8}, {8, 8},   // & | << >>
  {10, 9},                          // ^ (right associative)
  {5, 4},                           // .. (right associative)
  {3, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 3}, // ~= == < <= > >=
  {2, 2}, {1, 1}                    // and or
};

// One target of a multiple assignment, linked to the target on its left. The records live in the
// stack frames of the recursive assignment calls.
struct LHS_assign {
  LHS_assign* prev;
  expdesc v;
};

struct ConsControl {
  expdesc v;  // last list item read
  expdesc* t; // the table
  int nh;     // record items
  int na;     // list items
  // List items counted since the last SETLIST, including the one still held in v and not yet in a
  // register.
  int tostore;
};

void expr(LexState* ls, expdesc* v);
void chunk(LexState* ls);
void body(LexState* ls, expdesc* e, bool needself, int line);

inline void next(LexState* ls) { luaX_next(ls); }

[[noreturn]] void error_expected(LexState* ls, int token)
{
  char buff[4];
  char msg[64];
  std::snprintf(msg, sizeof msg, "`%s' expected", luaX_token2str(ls, token, buff));
  luaX_syntaxerror(ls, msg);
}

bool testnext(LexState* ls, int c)
{
  if (ls->t.token != c)
    return false;
  next(ls);
  return true;
}

void check(LexState* ls, int c)
{
  if (!testnext(ls, c))
    error_expected(ls, c);
}

void check_condition(LexState* ls, bool c, const char* msg)
{
  if (!c)
    luaX_syntaxerror(ls, msg);
}

// Reports the opening token and its line when the closer is missing. If both would be on the same
// line, the shorter message of error_expected is enough.
void check_match(LexState* ls, int what, int who, int where)
{
  if (testnext(ls, what))
    return;
  if (where == ls->linenumber)
    error_expected(ls, what);
  char b1[4], b2[4], msg[128];
  std::snprintf(msg, sizeof msg, "`%s' expected (to close `%s' at line %d)", luaX_token2str(ls, what, b1),
                luaX_token2str(ls, who, b2), where);
  luaX_syntaxerror(ls, msg);
}

LString* str_checkname(LexState* ls)
{
  check_condition(ls, ls->t.token == TK_NAME, "<name> expected");
  // The string must be taken before next, which replaces the current token and its seminfo.
  LString* ts = ls->t.seminfo.ts;
  next(ls);
  return ts;
}

void init_exp(expdesc* e, expkind k, int i)
{
  // Both jump lists start empty. An expdesc that skips this step would carry garbage list heads
  // into the code generator.
  e->f = e->t = NO_JUMP;
  e->k = k;
  e->info = i;
  e->aux = 0;
}

void codestring(LexState* ls, expdesc* e, LString* s) { init_exp(e, VK, luaK_stringK(ls->fs, s)); }

void checkname(LexState* ls, expdesc* e) { codestring(ls, e, str_checkname(ls)); }

// Must be paired with leavelevel on normal return; on an error the whole parse is abandoned, so
// the count needs no repair.
void enterlevel(LexState* ls)
{
  if (++ls->nestlevel > kMaxParserLevel)
    luaX_syntaxerror(ls, "too many syntax levels");
}
void leavelevel(LexState* ls) { ls->nestlevel--; }

// ---- variables --------------------------------------------------------------

int registerlocalvar(LexState* ls, LString* varname)
{
  FuncState* fs = ls->fs;
  Proto* f = fs->f;
  int oldsize = f->sizelocvars;
  luaM_growvector(ls->L, f->locvars, fs->nlocvars, f->sizelocvars, SHRT_MAX, "too many local variables");
  // Growth can add more than one slot, so the new ones are cleared to keep stray pointers out of
  // the unused tail.
  for (int i = oldsize; i < f->sizelocvars; i++)
    f->locvars[i].name = nullptr;
  f->locvars[fs->nlocvars].name = varname;
  return fs->nlocvars++;
}

// Active local i lives in register i; actvar maps that register to its debug record in locvars,
// which also keeps variables whose scope has ended.
LocVar& getlocvar(FuncState* fs, int i) { return fs->f->locvars[fs->actvar[i]]; }

// Records the name as the n-th pending local but does not make it visible: searchvar looks only
// below nactvar. This is why the right side of `local x = x` still finds the outer x. The caller
// activates pending locals with adjustlocalvars.
void new_localvar(LexState* ls, LString* name, int n)
{
  FuncState* fs = ls->fs;
  luaX_checklimit(ls, fs->nactvar + n + 1, kMaxVars, "local variables");
  fs->actvar[fs->nactvar + n] = registerlocalvar(ls, name);
}

void new_localvarstr(LexState* ls, const char* name, int n) { new_localvar(ls, luaS_new(ls->L, name), n); }

void adjustlocalvars(LexState* ls, int nvars)
{
  FuncState* fs = ls->fs;
  // nactvar is raised first, so the loop counts nvars down while the index goes up. With nactvar
  // going from 2 to 5, it visits locals 2, 3 and 4.
  fs->nactvar += nvars;
  for (; nvars; nvars--)
    getlocvar(fs, fs->nactvar - nvars).startpc = fs->pc;
}

void removevars(LexState* ls, int tolevel)
{
  FuncState* fs = ls->fs;
  // Ends each scope at the current pc, so this must run after the code of the block has been
  // emitted.
  while (fs->nactvar > tolevel)
    getlocvar(fs, --fs->nactvar).endpc = fs->pc;
}

int indexupvalue(FuncState* fs, LString* name, expdesc* v)
{
  Proto* f = fs->f;
  // A variable already captured keeps its slot. The match is by kind and index in the enclosing
  // function, not by name, so two outer variables with the same name stay distinct.
  for (int i = 0; i < f->nups; i++) {
    if (fs->upvalues[i].k == v->k && fs->upvalues[i].info == v->info)
      return i;
  }
  luaX_checklimit(fs->ls, f->nups + 1, kMaxUpvalues, "upvalues");
  int oldsize = f->sizeupvalues;
  luaM_growvector(fs->L, f->upvalues, f->nups, f->sizeupvalues, kMaxUpvalues, "");
  for (int i = oldsize; i < f->sizeupvalues; i++)
    f->upvalues[i] = nullptr;
  f->upvalues[f->nups] = name;
  fs->upvalues[f->nups].k = v->k;
  fs->upvalues[f->nups].info = v->info;
  return f->nups++;
}

int searchvar(FuncState* fs, LString* n)
{
  // Searches from the newest local down, so an inner declaration shadows an older one of the same
  // name. Comparing pointers is enough because the strings are interned.
  for (int i = fs->nactvar - 1; i >= 0; i--) {
    if (n == getlocvar(fs, i).name)
      return i;
  }
  return -1;
}

// Marks the block that declares local `level` as holding a captured variable.
void markupval(FuncState* fs, int level)
{
  // Walks out to the first block that began at or below this level. A local with no such block
  // belongs to the function's outermost scope, and no CLOSE is requested for it.
  BlockCnt* bl = fs->bl;
  while (bl && bl->nactvar > level)
    bl = bl->previous;
  if (bl)
    bl->upval = true;
}

// Resolves a name from the current function outward. `base` is true only for the function that
// uses the name, which is where a global's name constant is added; a hit in an outer function
// marks its block as captured. On the way back, each function in between adds an upvalue, so a
// variable two levels up is VLOCAL to the middle function and VUPVAL to the inner one.
void singlevaraux(FuncState* fs, LString* n, expdesc* var, bool base)
{
  if (fs == nullptr) {
    init_exp(var, VGLOBAL, NO_REG);
    return;
  }
  int v = searchvar(fs, n);
  if (v >= 0) {
    init_exp(var, VLOCAL, v);
    if (!base)
      markupval(fs, v);
    return;
  }
  singlevaraux(fs->prev, n, var, false);
  if (var->k == VGLOBAL) {
    if (base)
      var->info = luaK_stringK(fs, n);
  } else {
    // indexupvalue reads the kind and index as the enclosing function sees them, so var->k may
    // change only after this call.
    var->info = indexupvalue(fs, n, var);
    var->k = VUPVAL;
  }
}

void singlevar(LexState* ls, expdesc* var, bool base) { singlevaraux(ls->fs, str_checkname(ls), var, base); }

// Makes nexps values fit nvars variables, with e the last expression, still open. For `local a, b,
// c = f()` extra goes from 2 to 3: two more registers are reserved, because the call already holds
// one, and the call is set to return 3. With too many values a final call returns none. Without a
// call, missing values are filled with nil.
void adjust_assign(LexState* ls, int nvars, int nexps, expdesc* e)
{
  FuncState* fs = ls->fs;
  int extra = nvars - nexps;
  if (e->k == VCALL) {
    extra++; // the call itself provides the missing values
    if (extra <= 0)
      extra = 0;
    else
      luaK_reserveregs(fs, extra - 1);
    luaK_setcallreturns(fs, e, extra);
    return;
  }
  if (e->k != VVOID)
    luaK_exp2nextreg(fs, e);
  if (extra > 0) {
    int reg = fs->freereg;
    luaK_reserveregs(fs, extra);
    luaK_nil(fs, reg, extra);
  }
}

// ---- blocks and functions ---------------------------------------------------

void enterblock(FuncState* fs, BlockCnt* bl, bool isloop)
{
  bl->breaklist = NO_JUMP;
  bl->continuelist = NO_JUMP;
  bl->isloop = isloop;
  bl->nactvar = fs->nactvar;
  bl->upval = false;
  bl->previous = fs->bl;
  fs->bl = bl;
}

// Closes the innermost scope. The break list is patched last, so a break lands after the CLOSE
// emitted here; loopjump therefore emits its own CLOSE when it leaves captured locals behind.
void leaveblock(FuncState* fs)
{
  BlockCnt* bl = fs->bl;
  fs->bl = bl->previous;
  removevars(fs->ls, bl->nactvar);
  if (bl->upval)
    luaK_codeABC(fs, OP_CLOSE, bl->nactvar, 0, 0);
  fs->freereg = fs->nactvar;
  luaK_patchtohere(fs, bl->breaklist);
}

// Emits the closure in the enclosing function, so close_func must already have made that function
// current again. One MOVE or GETUPVAL follows CLOSURE for each upvalue, as an operand telling
// where to capture from; these must stay directly behind it and in upvalue order.
void pushclosure(LexState* ls, FuncState* func, expdesc* v)
{
  FuncState* fs = ls->fs;
  Proto* f = fs->f;
  int oldsize = f->sizep;
  luaM_growvector(ls->L, f->p, fs->np, f->sizep, MAXARG_Bx, "constant table overflow");
  for (int i = oldsize; i < f->sizep; i++)
    f->p[i] = nullptr;
  f->p[fs->np++] = func->f;
  init_exp(v, VRELOCABLE, luaK_codeABx(fs, OP_CLOSURE, 0, fs->np - 1));
  for (int i = 0; i < func->f->nups; i++) {
    OpCode o = func->upvalues[i].k == VLOCAL ? OP_MOVE : OP_GETUPVAL;
    luaK_codeABC(fs, o, 0, func->upvalues[i].info, 0);
  }
}

// Makes fs the current function, with the previous one as its parent. It reads source and L from
// the LexState, so the lexer input must be set up first.
void open_func(LexState* ls, FuncState* fs)
{
  Proto* f = luaF_newproto(ls->L);
  fs->f = f;
  fs->prev = ls->fs;
  fs->ls = ls;
  fs->L = ls->L;
  ls->fs = fs;
  fs->pc = 0;
  fs->lasttarget = 0;
  fs->jpc = NO_JUMP;
  fs->freereg = 0;
  fs->nk = 0;
  fs->h = luaH_new(ls->L, 0, 0);
  fs->np = 0;
  fs->nlocvars = 0;
  fs->nactvar = 0;
  fs->bl = nullptr;
  f->source = ls->source;
  f->maxstacksize = 2; // registers 0 and 1 are always valid
}

template <typename T> void shrink(lua_State* L, T*& v, int& size, int used)
{
  luaM_reallocvector(L, v, size, used);
  size = used;
}

// Emits a last RETURN so that control cannot run off the end of the code, then trims the arrays
// from their grown capacity to the used length. The parent function becomes current at the end.
void close_func(LexState* ls)
{
  lua_State* L = ls->L;
  FuncState* fs = ls->fs;
  Proto* f = fs->f;
  removevars(ls, 0);
  // B is the value count plus one, so 1 means no values.
  luaK_codeABC(fs, OP_RETURN, 0, 1, 0); // final return
  shrink(L, f->code, f->sizecode, fs->pc);
  shrink(L, f->lineinfo, f->sizelineinfo, fs->pc);
  shrink(L, f->k, f->sizek, fs->nk);
  shrink(L, f->p, f->sizep, fs->np);
  shrink(L, f->locvars, f->sizelocvars, fs->nlocvars);
  shrink(L, f->upvalues, f->sizeupvalues, static_cast<int>(f->nups));
  ls->fs = fs->prev;
}

// ---- expressions ------------------------------------------------------------

void field(LexState* ls, expdesc* v)
{
  // field -> ['.' | ':'] NAME
  FuncState* fs = ls->fs;
  expdesc key;
  // The table has to be in a register before the key is read, since an indexed expression holds a
  // register for the table.
  luaK_exp2anyreg(fs, v);
  next(ls);
  checkname(ls, &key);
  luaK_indexed(fs, v, &key);
}

void yindex(LexState* ls, expdesc* v)
{
  next(ls); // skip '['
  expr(ls, v);
  luaK_exp2val(ls->fs, v);
  check(ls, ']');
}

void recfield(LexState* ls, ConsControl* cc)
{
  // recfield -> (NAME | '[' exp ']') '=' exp
  FuncState* fs = ls->fs;
  int reg = fs->freereg;
  expdesc key, val;
  if (ls->t.token == TK_NAME) {
    luaX_checklimit(ls, cc->nh, INT_MAX - 2, "items in a constructor");
    cc->nh++;
    checkname(ls, &key);
  } else {
    yindex(ls, &key);
  }
  check(ls, '=');
  // The key is settled before the value is parsed, so its code runs first. Both may take temporary
  // registers, which the reset to reg below gives back.
  int rkkey = luaK_exp2RK(fs, &key);
  expr(ls, &val);
  luaK_codeABC(fs, OP_SETTABLE, cc->t->info, rkkey, luaK_exp2RK(fs, &val));
  fs->freereg = reg;
}

void closelistfield(FuncState* fs, ConsControl* cc)
{
  if (cc->v.k == VVOID)
    return;
  luaK_exp2nextreg(fs, &cc->v);
  cc->v.k = VVOID;
  // Tested when the next item starts, so a full batch is flushed only if more follows. For 33
  // items the first 32 are flushed here with Bx 31, and lastlistfield stores the last one with Bx
  // 32.
  if (cc->tostore == kFieldsPerFlush) {
    luaK_codeABx(fs, OP_SETLIST, cc->t->info, cc->na - 1);
    cc->tostore = 0;
    // The stored items occupied the registers right above the table, so the next batch starts
    // there again.
    fs->freereg = cc->t->info + 1;
  }
}

// Stores what closelistfield left over. Only a call that is the last item is opened to all its
// results; a call followed by another field was already cut to one value by closelistfield.
void lastlistfield(FuncState* fs, ConsControl* cc)
{
  if (cc->tostore == 0)
    return;
  if (cc->v.k == VCALL) {
    luaK_setcallreturns(fs, &cc->v, LUA_MULTRET);
    luaK_codeABx(fs, OP_SETLISTO, cc->t->info, cc->na - 1);
  } else {
    if (cc->v.k != VVOID)
      luaK_exp2nextreg(fs, &cc->v);
    luaK_codeABx(fs, OP_SETLIST, cc->t->info, cc->na - 1);
  }
  fs->freereg = cc->t->info + 1;
}

void listfield(LexState* ls, ConsControl* cc)
{
  expr(ls, &cc->v);
  luaX_checklimit(ls, cc->na, MAXARG_Bx, "items in a constructor");
  cc->na++;
  cc->tostore++;
}

// One size hint after '&': a number, truncated.
int sizehint(LexState* ls)
{
  next(ls); // skip '&'
  if (ls->t.token != TK_NUMBER) {
    char msg[64];
    std::snprintf(msg, sizeof msg, "size expected following & (line %d)", ls->linenumber);
    luaX_syntaxerror(ls, msg);
  }
  int n = luaO_toint(ls->t.seminfo.r);
  next(ls);
  // A negative hint counts as zero.
  return n < 0 ? 0 : n;
}

void constructor(LexState* ls, expdesc* t)
{
  // constructor -> '{' [ '&' hash [ '&' array ] [';'] ] [ fieldlist ] '}'
  FuncState* fs = ls->fs;
  int line = ls->linenumber;
  // NEWTABLE is emitted before the items are known. Its position is kept so that the B and C size
  // operands can be filled in at the end.
  int pc = luaK_codeABC(fs, OP_NEWTABLE, 0, 0, 0);
  ConsControl cc;
  cc.na = cc.nh = cc.tostore = 0;
  cc.t = t;
  init_exp(t, VRELOCABLE, pc);
  init_exp(&cc.v, VVOID, 0);
  // The table must sit in a fixed register before any item is read, because SETLIST takes the
  // items from the registers above it.
  luaK_exp2nextreg(fs, t);
  check(ls, '{');
  int hashHint = 0, arrayHint = 0;
  if (ls->t.token == '&') {
    hashHint = sizehint(ls);
    if (ls->t.token == '&')
      arrayHint = sizehint(ls);
    testnext(ls, ';');
  }
  do {
    if (ls->t.token == '}')
      break;
    closelistfield(fs, &cc);
    switch (ls->t.token) {
    case TK_NAME:
      // A name may start a record field or an expression, and only the token after it decides: `{x
      // = 1}` is a record field, `{x}` a list item.
      luaX_lookahead(ls);
      if (ls->lookahead.token != '=')
        listfield(ls, &cc);
      else
        recfield(ls, &cc);
      break;
    case '[':
      recfield(ls, &cc);
      break;
    default:
      listfield(ls, &cc);
      break;
    }
  } while (testnext(ls, ',') || testnext(ls, ';'));
  check_match(ls, '}', '{', line);
  lastlistfield(fs, &cc);
  // A hint can only raise the size counted from the source, never lower it.
  int na = cc.na > arrayHint ? cc.na : arrayHint;
  int nh = cc.nh > hashHint ? cc.nh : hashHint;
  SETARG_B(fs->f->code[pc], na > 0 ? luaO_encodehint(na) : 0);
  SETARG_C(fs->f->code[pc], luaO_log2(static_cast<unsigned>(nh)) + 1);
}

void parlist(LexState* ls)
{
  // parlist -> [ param { ',' param } ]
  FuncState* fs = ls->fs;
  Proto* f = fs->f;
  int nparams = 0;
  f->is_vararg = 0;
  if (ls->t.token != ')') {
    do {
      switch (ls->t.token) {
      case TK_NAME:
        luaX_checklimit(ls, nparams + 1, kMaxParams, "parameters");
        new_localvar(ls, str_checkname(ls), nparams++);
        break;
      case TK_DOTS:
        next(ls);
        f->is_vararg = 1;
        break;
      default:
        luaX_syntaxerror(ls, "<name> or `...' expected");
      }
    } while (!f->is_vararg && testnext(ls, ','));
  }
  adjustlocalvars(ls, nparams);
  // Taken from nactvar and not from nparams so that `self`, which body activates earlier, is
  // counted: `function t:m(a)` gives 2. `arg` is added afterwards and stays out of the count.
  f->numparams = static_cast<std::uint8_t>(fs->nactvar);
  if (f->is_vararg) {
    new_localvarstr(ls, "arg", 0);
    adjustlocalvars(ls, 1);
  }
  luaK_reserveregs(fs, fs->nactvar);
}

void body(LexState* ls, expdesc* e, bool needself, int line)
{
  // body -> '(' parlist ')' chunk END
  FuncState new_fs;
  open_func(ls, &new_fs);
  new_fs.f->lineDefined = line;
  check(ls, '(');
  if (needself) {
    new_localvarstr(ls, "self", 0);
    adjustlocalvars(ls, 1);
  }
  parlist(ls);
  check(ls, ')');
  chunk(ls);
  check_match(ls, TK_END, TK_FUNCTION, line);
  // close_func must come before pushclosure, which emits into the function that is current. new_fs
  // is still alive here, so its upvalue list can be read.
  close_func(ls);
  pushclosure(ls, &new_fs, e);
}

// Leaves the last expression open and puts the earlier ones in consecutive registers. The caller
// then decides how many results a final call gives; returns the number of expressions.
int explist1(LexState* ls, expdesc* v)
{
  int n = 1;
  expr(ls, v);
  while (testnext(ls, ',')) {
    luaK_exp2nextreg(ls->fs, v);
    expr(ls, v);
    n++;
  }
  return n;
}

void funcargs(LexState* ls, expdesc* f)
{
  FuncState* fs = ls->fs;
  expdesc args;
  int line = ls->linenumber;
  switch (ls->t.token) {
  case '(':
    // A parenthesis on a new line could continue the call or begin a new statement, so it is
    // rejected instead of guessed.
    if (line != ls->lastline)
      luaX_syntaxerror(ls, "ambiguous syntax (function call x new statement)");
    next(ls);
    if (ls->t.token == ')') {
      args.k = VVOID;
    } else {
      explist1(ls, &args);
      luaK_setcallreturns(fs, &args, LUA_MULTRET);
    }
    check_match(ls, ')', '(', line);
    break;
  case '{':
    constructor(ls, &args);
    break;
  case TK_STRING:
    codestring(ls, &args, ls->t.seminfo.ts);
    next(ls);
    break;
  default:
    luaX_syntaxerror(ls, "function arguments expected");
  }
  int base = f->info; // the function's register
  int nparams;
  // A last argument that is itself a call passes on all its results. LUA_MULTRET is -1, so the B
  // operand becomes 0, meaning up to the top of the stack.
  if (args.k == VCALL) {
    nparams = LUA_MULTRET;
  } else {
    if (args.k != VVOID)
      luaK_exp2nextreg(fs, &args);
    // Counts whatever lies above the function, including the object placed by luaK_self. For
    // `o:m(1, 2)` with the function in register 5, freereg is 9, so nparams is 3 and B is 4.
    nparams = fs->freereg - (base + 1);
  }
  init_exp(f, VCALL, luaK_codeABC(fs, OP_CALL, base, nparams + 1, 2));
  luaK_fixline(fs, line);
  fs->freereg = base + 1; // the call leaves one result unless adjusted
}

void prefixexp(LexState* ls, expdesc* v)
{
  // prefixexp -> NAME | '(' expr ')'
  switch (ls->t.token) {
  case '(': {
    int line = ls->linenumber;
    next(ls);
    expr(ls, v);
    check_match(ls, ')', '(', line);
    // Parentheses turn a variable or call into a plain value: `(f())` gives exactly one result,
    // and `(a) = 1` is refused by assignment.
    luaK_dischargevars(ls->fs, v);
    return;
  }
  case TK_NAME:
    singlevar(ls, v, true);
    return;
  default:
    luaX_syntaxerror(ls, "unexpected symbol");
  }
}

void primaryexp(LexState* ls, expdesc* v)
{
  // primaryexp -> prefixexp { '.' NAME | '[' exp ']' | ':' NAME funcargs | funcargs }
  FuncState* fs = ls->fs;
  prefixexp(ls, v);
  for (;;) {
    switch (ls->t.token) {
    case '.':
      field(ls, v);
      break;
    case '[': {
      expdesc key;
      luaK_exp2anyreg(fs, v);
      yindex(ls, &key);
      luaK_indexed(fs, v, &key);
      break;
    }
    case ':': {
      expdesc key;
      next(ls);
      checkname(ls, &key);
      luaK_self(fs, v, &key);
      funcargs(ls, v);
      break;
    }
    case '(':
    case TK_STRING:
    case '{':
      // The function must be in the top register, since CALL expects its arguments directly above
      // it.
      luaK_exp2nextreg(fs, v);
      funcargs(ls, v);
      break;
    default:
      return;
    }
  }
}

void simpleexp(LexState* ls, expdesc* v)
{
  switch (ls->t.token) {
  case TK_NUMBER:
    init_exp(v, VK, luaK_numberK(ls->fs, ls->t.seminfo.r));
    next(ls);
    break;
  case TK_STRING:
  case TK_WSTRING:
    codestring(ls, v, ls->t.seminfo.ts);
    next(ls);
    break;
  case TK_NIL:
    init_exp(v, VNIL, 0);
    next(ls);
    break;
  case TK_TRUE:
    init_exp(v, VTRUE, 0);
    next(ls);
    break;
  case TK_FALSE:
    init_exp(v, VFALSE, 0);
    next(ls);
    break;
  case '{':
    constructor(ls, v);
    break;
  case TK_FUNCTION: {
    int line = ls->linenumber;
    next(ls);
    body(ls, v, false, line);
    break;
  }
  default:
    primaryexp(ls, v);
    break;
  }
}

UnOpr getunopr(int op)
{
  switch (op) {
  case TK_NOT:
    return OPR_NOT;
  case '-':
    return OPR_MINUS;
  default:
    return OPR_NOUNOPR;
  }
}

BinOpr getbinopr(int op)
{
  switch (op) {
  case '+': return OPR_ADD;
  case '-': return OPR_SUB;
  case '*': return OPR_MULT;
  case '/': return OPR_DIV;
  case '&': return OPR_BAND;
  case '|': return OPR_BOR;
  case TK_SHL: return OPR_SHL;
  case TK_SHR: return OPR_SHR;
  case '^': return OPR_POW;
  case TK_CONCAT: return OPR_CONCAT;
  case TK_NE: return OPR_NE;
  case TK_EQ: return OPR_EQ;
  case '<': return OPR_LT;
  case TK_LE: return OPR_LE;
  case '>': return OPR_GT;
  case TK_GE: return OPR_GE;
  case TK_AND: return OPR_AND;
  case TK_OR: return OPR_OR;
  default: return OPR_NOBINOPR;
  }
}

// subexpr -> (simpleexp | unop subexpr) { binop subexpr }, taking binary
// operators whose left priority is above `limit`.
BinOpr subexpr(LexState* ls, expdesc* v, int limit)
{
  enterlevel(ls);
  UnOpr uop = getunopr(ls->t.token);
  if (uop != OPR_NOUNOPR) {
    next(ls);
    // The operand takes only operators that bind tighter than 8, so -x^2 is -(x^2), while -x * y
    // is (-x) * y.
    subexpr(ls, v, kUnaryPriority);
    luaK_prefix(ls->fs, uop, v);
  } else {
    simpleexp(ls, v);
  }
  BinOpr op = getbinopr(ls->t.token);
  while (op != OPR_NOBINOPR && kPriority[op].left > limit) {
    expdesc v2;
    next(ls);
    // Must run before the right operand is parsed, so that the left value is fixed in place, or
    // the short-circuit jump of `and` and `or` emitted, ahead of the right operand's code.
    luaK_infix(ls->fs, op, v);
    // Returns the first operator the inner call did not take. In a + b * c the inner limit is 6,
    // so it takes * (7); in a * b + c it is 7, so + comes back and the loop here handles it.
    BinOpr nextop = subexpr(ls, &v2, kPriority[op].right);
    luaK_posfix(ls->fs, op, v, &v2);
    op = nextop;
  }
  leavelevel(ls);
  return op;
}

// The limit -1 is below every left priority, so any binary operator is accepted.
void expr(LexState* ls, expdesc* v) { subexpr(ls, v, -1); }

// ---- statements -------------------------------------------------------------

bool block_follow(int token)
{
  switch (token) {
  case TK_ELSE:
  case TK_ELSEIF:
  case TK_END:
  case TK_UNTIL:
  case TK_EOS:
    return true;
  default:
    return false;
  }
}

void block(LexState* ls)
{
  FuncState* fs = ls->fs;
  BlockCnt bl;
  enterblock(fs, &bl, false);
  chunk(ls);
  leaveblock(fs);
}

// A local assigned in a multiple assignment may be the table or key of an
// earlier indexed target: that target must use a copy taken before.
void check_conflict(LexState* ls, LHS_assign* lh, expdesc* v)
{
  FuncState* fs = ls->fs;
  // The copy goes into the next free register. For `t[i], i = 1, 2` with i in register 1 and
  // freereg at 3, the key of the first target becomes 3 and a MOVE from 1 to 3 is emitted, so the
  // store to t uses the old i.
  int extra = fs->freereg;
  bool conflict = false;
  for (; lh; lh = lh->prev) {
    if (lh->v.k == VINDEXED) {
      if (lh->v.info == v->info) {
        conflict = true;
        lh->v.info = extra;
      }
      if (lh->v.aux == v->info) {
        conflict = true;
        lh->v.aux = extra;
      }
    }
  }
  if (conflict) {
    luaK_codeABC(fs, OP_MOVE, fs->freereg, v->info, 0);
    luaK_reserveregs(fs, 1);
  }
}

void assignment(LexState* ls, LHS_assign* lh, int nvars)
{
  // Relies on the enum placing the assignable kinds together between VLOCAL and VINDEXED. A call
  // or a constant on the left falls outside and is a syntax error.
  check_condition(ls, lh->v.k >= VLOCAL && lh->v.k <= VINDEXED, "syntax error");
  expdesc e;
  if (testnext(ls, ',')) {
    LHS_assign nv;
    nv.prev = lh;
    primaryexp(ls, &nv.v);
    if (nv.v.k == VLOCAL)
      check_conflict(ls, lh, &nv.v);
    assignment(ls, &nv, nvars + 1);
  } else {
    check(ls, '=');
    int nexps = explist1(ls, &e);
    if (nexps != nvars) {
      adjust_assign(ls, nvars, nexps, &e);
      if (nexps > nvars)
        ls->fs->freereg -= nexps - nvars; // drop the extra values
    } else {
      // With matching counts the last value is stored straight from its open expression, saving a
      // register. The outer calls then store theirs from the stack.
      luaK_setcallreturns(ls->fs, &e, 1);
      luaK_storevar(ls->fs, &lh->v, &e);
      return;
    }
  }
  // Targets are stored from right to left as the recursion unwinds, each from the top register.
  // For `a, b = 1, 2`, b gets 2 first; its store frees that register and a finds 1 on top.
  init_exp(&e, VNONRELOC, ls->fs->freereg - 1);
  luaK_storevar(ls->fs, &lh->v, &e);
}

void cond(LexState* ls, expdesc* v)
{
  expr(ls, v);
  // As a condition nil and false are the same, so only one constant false needs handling. On
  // return v->f lists the jumps taken when the condition fails, and the caller must patch it.
  if (v->k == VNIL)
    v->k = VFALSE;
  luaK_goiftrue(ls->fs, v);
  luaK_patchtohere(ls->fs, v->t);
}

void whilestat(LexState* ls, int line)
{
  // The condition is compiled first, then moved after the body so that each
  // iteration needs only the conditional jump back.
  FuncState* fs = ls->fs;
  Instruction codeexp[kMaxWhileExp + 5];
  BlockCnt bl;
  expdesc v;
  next(ls);
  int whileinit = luaK_jump(fs);
  int expinit = luaK_getlabel(fs);
  expr(ls, &v);
  // A constant number or string is true, so no test is needed for it.
  if (v.k == VK)
    v.k = VTRUE;
  int lineexp = ls->linenumber;
  luaK_goiffalse(fs, &v);
  // Jumps waiting for the next instruction would land in the body once the condition is moved.
  // They are kept with the false exits instead.
  luaK_concat(fs, &v.f, fs->jpc);
  fs->jpc = NO_JUMP;
  int sizeexp = fs->pc - expinit;
  if (sizeexp > kMaxWhileExp)
    luaX_syntaxerror(ls, "`while' condition too complex");
  // Saves the condition and rewinds pc, so the body overwrites it in place. The saved copy is
  // emitted again after the body.
  for (int i = 0; i < sizeexp; i++)
    codeexp[i] = fs->f->code[expinit + i];
  fs->pc = expinit;
  enterblock(fs, &bl, true);
  check(ls, TK_DO);
  int blockinit = luaK_getlabel(fs);
  block(ls);
  luaK_patchtohere(fs, whileinit);
  luaK_patchtohere(fs, bl.continuelist);
  // The list heads are absolute positions, so they move with the code: with expinit 5 and the
  // condition now starting at 20, head 7 becomes 22. Links inside the lists are relative and stay
  // valid.
  if (v.t != NO_JUMP)
    v.t += fs->pc - expinit;
  if (v.f != NO_JUMP)
    v.f += fs->pc - expinit;
  for (int i = 0; i < sizeexp; i++)
    luaK_code(fs, codeexp[i], lineexp);
  check_match(ls, TK_END, TK_WHILE, line);
  leaveblock(fs);
  luaK_patchlist(fs, v.t, blockinit);
  luaK_patchtohere(fs, v.f);
}

void repeatstat(LexState* ls, int line)
{
  FuncState* fs = ls->fs;
  int repeat_init = luaK_getlabel(fs);
  expdesc v;
  BlockCnt bl;
  enterblock(fs, &bl, true);
  next(ls);
  block(ls);
  // `continue` goes to the condition, not to the top. The body has its own block, closed by now,
  // so its locals are not visible in the condition.
  luaK_patchtohere(fs, bl.continuelist);
  check_match(ls, TK_UNTIL, TK_REPEAT, line);
  cond(ls, &v);
  luaK_patchlist(fs, v.f, repeat_init);
  leaveblock(fs);
}

void exp1(LexState* ls)
{
  expdesc e;
  expr(ls, &e);
  luaK_exp2nextreg(ls->fs, &e);
}

// Expects the instruction just before the body to be the loop's entry jump, as fornum and forlist
// emit it, and patches it through prep - 1. Nothing may be emitted between that jump and this
// call.
void forbody(LexState* ls, int base, int line, int nvars, bool isnum)
{
  FuncState* fs = ls->fs;
  BlockCnt bl;
  adjustlocalvars(ls, nvars);
  check(ls, TK_DO);
  enterblock(fs, &bl, true);
  int prep = luaK_getlabel(fs);
  block(ls);
  luaK_patchtohere(fs, prep - 1);
  luaK_patchtohere(fs, bl.continuelist);
  // `continue` and the entry jump both land on this instruction. C of TFORLOOP is the number of
  // variables after the first: `for k, v in` has nvars 4, giving 1.
  int endfor = isnum ? luaK_codeAsBx(fs, OP_FORLOOP, base, NO_JUMP) : luaK_codeABC(fs, OP_TFORLOOP, base, 0, nvars - 3);
  luaK_fixline(fs, line);
  luaK_patchlist(fs, isnum ? endfor : luaK_jump(fs), prep);
  leaveblock(fs);
}

void fornum(LexState* ls, LString* varname, int line)
{
  // fornum -> NAME = exp1, exp1 [, exp1] DO body
  FuncState* fs = ls->fs;
  int base = fs->freereg;
  new_localvar(ls, varname, 0);
  new_localvarstr(ls, "(for limit)", 1);
  new_localvarstr(ls, "(for step)", 2);
  check(ls, '=');
  exp1(ls);
  check(ls, ',');
  exp1(ls);
  if (testnext(ls, ',')) {
    exp1(ls);
  } else {
    luaK_codeABx(fs, OP_LOADK, fs->freereg, luaK_numberK(fs, 1));
    luaK_reserveregs(fs, 1);
  }
  // FORLOOP steps before testing, so start one step early.
  luaK_codeABC(fs, OP_SUB, fs->freereg - 3, fs->freereg - 3, fs->freereg - 1);
  luaK_jump(fs);
  forbody(ls, base, line, 3, true);
}

void forlist(LexState* ls, LString* indexname)
{
  // forlist -> NAME {, NAME} IN explist1 DO body
  FuncState* fs = ls->fs;
  expdesc e;
  int nvars = 0;
  int base = fs->freereg;
  new_localvarstr(ls, "(for generator)", nvars++);
  new_localvarstr(ls, "(for state)", nvars++);
  new_localvar(ls, indexname, nvars++);
  while (testnext(ls, ','))
    new_localvar(ls, str_checkname(ls), nvars++);
  check(ls, TK_IN);
  int line = ls->linenumber;
  // The hidden generator and state count as variables too: `for k, v in pairs(t)` asks the call
  // for 4 values, and the unused ones are nil.
  adjust_assign(ls, nvars, explist1(ls, &e), &e);
  luaK_checkstack(fs, 3); // room to call the generator
  luaK_codeAsBx(fs, OP_TFORPREP, base, NO_JUMP);
  forbody(ls, base, line, nvars, false);
}

void forstat(LexState* ls, int line)
{
  FuncState* fs = ls->fs;
  BlockCnt bl;
  // Not a loop block, so break and continue stop at the one forbody opens inside it, while the
  // control variables stay alive until the loop is over.
  enterblock(fs, &bl, false); // scope of the control variables
  next(ls);
  LString* varname = str_checkname(ls);
  switch (ls->t.token) {
  case '=':
    fornum(ls, varname, line);
    break;
  case ',':
  case TK_IN:
    forlist(ls, varname);
    break;
  default:
    luaX_syntaxerror(ls, "`=' or `in' expected");
  }
  check_match(ls, TK_END, TK_FOR, line);
  leaveblock(fs);
}

void test_then_block(LexState* ls, expdesc* v)
{
  next(ls); // skip IF or ELSEIF
  cond(ls, v);
  check(ls, TK_THEN);
  block(ls);
}

void ifstat(LexState* ls, int line)
{
  FuncState* fs = ls->fs;
  expdesc v;
  int escapelist = NO_JUMP;
  test_then_block(ls, &v);
  while (ls->t.token == TK_ELSEIF) {
    // The jump over the remaining branches must be emitted before v.f is patched, so that a failed
    // condition lands behind it and on the next test.
    luaK_concat(fs, &escapelist, luaK_jump(fs));
    luaK_patchtohere(fs, v.f);
    test_then_block(ls, &v);
  }
  if (ls->t.token == TK_ELSE) {
    luaK_concat(fs, &escapelist, luaK_jump(fs));
    luaK_patchtohere(fs, v.f);
    next(ls);
    block(ls);
  } else {
    // Without an else, a failed last condition leaves by the same route as a finished branch.
    luaK_concat(fs, &escapelist, v.f);
  }
  luaK_patchtohere(fs, escapelist);
  check_match(ls, TK_END, TK_IF, line);
}

void localfunc(LexState* ls)
{
  FuncState* fs = ls->fs;
  expdesc v, b;
  new_localvar(ls, str_checkname(ls), 0);
  init_exp(&v, VLOCAL, fs->freereg);
  luaK_reserveregs(fs, 1);
  adjustlocalvars(ls, 1); // visible inside its own body
  body(ls, &b, false, ls->linenumber);
  luaK_storevar(fs, &v, &b);
  // The local was activated early for recursion, but its register holds the function only from
  // here on, so the debug range is moved forward.
  getlocvar(fs, fs->nactvar - 1).startpc = fs->pc;
}

void localstat(LexState* ls)
{
  int nvars = 0;
  int nexps;
  expdesc e;
  do {
    new_localvar(ls, str_checkname(ls), nvars++);
  } while (testnext(ls, ','));
  if (testnext(ls, '=')) {
    nexps = explist1(ls, &e);
  } else {
    e.k = VVOID;
    nexps = 0;
  }
  adjust_assign(ls, nvars, nexps, &e);
  // Activated only after the initial values have been compiled, so those still refer to outer
  // variables.
  adjustlocalvars(ls, nvars);
}

bool funcname(LexState* ls, expdesc* v)
{
  // funcname -> NAME {'.' NAME} [':' NAME]
  bool needself = false;
  singlevar(ls, v, true);
  while (ls->t.token == '.')
    field(ls, v);
  if (ls->t.token == ':') {
    // Only a colon asks for the hidden `self` parameter, and since it ends the name, no further
    // field can follow.
    needself = true;
    field(ls, v);
  }
  return needself;
}

void funcstat(LexState* ls, int line)
{
  expdesc v, b;
  next(ls);
  bool needself = funcname(ls, &v);
  body(ls, &b, needself, line);
  luaK_storevar(ls->fs, &v, &b);
  // The store is emitted after the body was read, so its line is set back to that of the
  // `function` keyword.
  luaK_fixline(ls->fs, line);
}

void exprstat(LexState* ls)
{
  FuncState* fs = ls->fs;
  LHS_assign v;
  primaryexp(ls, &v.v);
  if (v.v.k == VCALL) {
    luaK_setcallreturns(fs, &v.v, 0); // a call statement keeps no results
  } else {
    v.prev = nullptr;
    assignment(ls, &v, 1);
  }
}

void retstat(LexState* ls)
{
  FuncState* fs = ls->fs;
  expdesc e;
  int first, nret;
  next(ls);
  if (block_follow(ls->t.token) || ls->t.token == ';') {
    first = nret = 0;
  } else {
    nret = explist1(ls, &e);
    if (e.k == VCALL) {
      luaK_setcallreturns(fs, &e, LUA_MULTRET);
      // Only a call that is the sole value becomes a tail call; in `return 1, f()` the results
      // still have to be joined with the 1.
      if (nret == 1)
        SET_OPCODE(getcode(fs, &e), OP_TAILCALL);
      first = fs->nactvar;
      nret = LUA_MULTRET;
    } else if (nret == 1) {
      // A single value can be returned from where it is, so a local needs no copy.
      first = luaK_exp2anyreg(fs, &e);
    } else {
      luaK_exp2nextreg(fs, &e);
      // The values were placed from the first free register on, and at the start of a statement
      // that is nactvar.
      first = fs->nactvar;
    }
  }
  luaK_codeABC(fs, OP_RETURN, first, nret + 1, 0);
}

// break [N] and continue [N]: leave (or restart) the N-th enclosing loop.
void loopjump(LexState* ls, bool isBreak)
{
  FuncState* fs = ls->fs;
  next(ls);
  int n = 1;
  if (ls->t.token == TK_NUMBER) {
    lua_Number r = ls->t.seminfo.r;
    // Rejects fractions such as 1.5 before the range test, so the later cast to int loses nothing.
    if (r != static_cast<lua_Number>(luaO_toint(r)))
      luaX_syntaxerror(ls, "loop block number must be integer");
    if (r < 1 || r > kMaxLoopNumber)
      luaX_syntaxerror(ls, "loop block number out of range");
    n = static_cast<int>(r);
    next(ls);
  }
  // Collects whether a plain block being left has captured locals. Loop blocks are skipped because
  // they declare no locals of their own; their body opens another block.
  bool upval = false;
  BlockCnt* bl = fs->bl;
  for (; bl; bl = bl->previous) {
    if (bl->isloop) {
      if (--n == 0)
        break;
    } else {
      upval |= bl->upval;
    }
  }
  if (!bl)
    luaX_syntaxerror(ls, isBreak ? "no loop to break" : "no loop to continue");
  // The jump bypasses the CLOSE that leaveblock emits for the inner blocks, so one is needed here,
  // from the level where the target loop began.
  if (upval)
    luaK_codeABC(fs, OP_CLOSE, bl->nactvar, 0, 0);
  luaK_concat(fs, isBreak ? &bl->breaklist : &bl->continuelist, luaK_jump(fs));
}

// Returns true for statements that must end their block.
bool statement(LexState* ls)
{
  int line = ls->linenumber;
  switch (ls->t.token) {
  case TK_IF:
    ifstat(ls, line);
    return false;
  case TK_WHILE:
    whilestat(ls, line);
    return false;
  case TK_DO:
    next(ls);
    block(ls);
    check_match(ls, TK_END, TK_DO, line);
    return false;
  case TK_FOR:
    forstat(ls, line);
    return false;
  case TK_REPEAT:
    repeatstat(ls, line);
    return false;
  case TK_FUNCTION:
    funcstat(ls, line);
    return false;
  case TK_LOCAL:
    next(ls);
    if (testnext(ls, TK_FUNCTION))
      localfunc(ls);
    else
      localstat(ls);
    return false;
  case TK_RETURN:
    retstat(ls);
    return true;
  case TK_BREAK:
    loopjump(ls, true);
    return true;
  case TK_CONTINUE:
    loopjump(ls, false);
    return true;
  default:
    exprstat(ls);
    return false;
  }
}

void chunk(LexState* ls)
{
  // chunk -> { stat [';'] }
  bool islast = false;
  enterlevel(ls);
  // After a return, break or continue the loop stops, so any further statement meets the caller's
  // check for the closing token and is reported there.
  while (!islast && !block_follow(ls->t.token)) {
    islast = statement(ls);
    testnext(ls, ';');
    // Drops the temporaries of the finished statement; the next one relies on freereg being equal
    // to nactvar.
    ls->fs->freereg = ls->fs->nactvar;
  }
  leavelevel(ls);
}

} // namespace

Proto* luaY_parser(lua_State* L, ZIO* z, Mbuffer* buff, int first)
{
  LexState lexstate;
  FuncState funcstate;
  lexstate.buff = buff;
  luaX_setinput(L, &lexstate, z, luaS_new(L, z->name), first);
  open_func(&lexstate, &funcstate);
  funcstate.f->is_vararg = 1; // a chunk is a vararg function
  // Loads the first token, since the parsing routines expect the current token to be ready.
  next(&lexstate);
  chunk(&lexstate);
  // chunk also stops at tokens such as `end` or `else`, which are errors when no block is open.
  check_condition(&lexstate, lexstate.t.token == TK_EOS, "<eof> expected");
  close_func(&lexstate);
  return funcstate.f;
}

} // namespace script
