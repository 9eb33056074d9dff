// Error messages with positions and variable names, stack inspection, and
// the checker that every loaded prototype must pass.
#include "script/core/Debug.h"

#include "script/core/Do.h"
#include "script/core/Func.h"
#include "script/core/Opcodes.h"
#include "script/core/Strings.h"
#include "script/core/TagMethods.h"
#include "script/core/Vm.h"

#include <cstdarg>
#include <cstring>
#include <vector>

namespace script {

namespace {

bool isLua(const CallInfo* ci) { return (ci->state & CI_LUA) != 0; }

// Valid only for Lua frames, so callers test isLua first.
Proto* ciProto(CallInfo* ci) { return clvalue(ci->base - 1)->l.p; }

int currentpc(CallInfo* ci)
{
  if (!isLua(ci) || ci->savedpc == nullptr)
    return -1;
  // `savedpc` points at the next instruction to run: code + 5 means instruction 4 is current.
  return static_cast<int>(ci->savedpc - ciProto(ci)->code) - 1;
}

// The last instruction before lastpc that wrote register reg, or -1.
int findsetreg(const Proto* p, int lastpc, int reg)
{
  // Scans in code order without following jumps, so the result is the last write by position,
  // which is enough for naming a variable in a message.
  int setreg = -1;
  for (int pc = 0; pc < lastpc; pc++) {
    Instruction i = p->code[pc];
    OpCode op = GET_OPCODE(i);
    int a = GETARG_A(i);
    switch (op) {
    case OP_LOADNIL:
      // One LOADNIL clears the whole range from A to B.
      if (a <= reg && reg <= GETARG_B(i))
        setreg = pc;
      break;
    case OP_TFORLOOP:
      if (reg >= a + 2)
        setreg = pc;
      break;
    case OP_CALL:
    case OP_TAILCALL:
      // A call may overwrite its base register and everything above it.
      if (reg >= a)
        setreg = pc;
      break;
    case OP_CLOSURE:
      if (reg == a)
        setreg = pc;
      pc += p->p[GETARG_Bx(i)]->nups; // skip the upvalue pseudo-instructions
      break;
    default:
      if (testOpMode(op, OpModesetA) && reg == a)
        setreg = pc;
      break;
    }
  }
  return setreg;
}

const char* kname(const Proto* p, int c)
{
  // Operands from kMaxStack up name constants: kMaxStack + 3 is k[3]. A key held in a register has
  // no name known here.
  if (c >= kMaxStack && ttisstring(&p->k[c - kMaxStack]))
    return tsvalue(&p->k[c - kMaxStack])->data();
  return "?";
}

// Kind ("global", "local", "field", "method") and name of a register.
const char* getobjname(CallInfo* ci, int stackpos, const char** name)
{
  if (!isLua(ci))
    return nullptr;
  Proto* p = ciProto(ci);
  // An active local's name wins. Otherwise the instruction that last filled the register shows
  // where the value came from.
  int pc = currentpc(ci);
  *name = luaF_getlocalname(p, stackpos + 1, pc);
  if (*name)
    return "local";
  int setpc = findsetreg(p, pc, stackpos);
  if (setpc < 0)
    return nullptr;
  Instruction i = p->code[setpc];
  switch (GET_OPCODE(i)) {
  case OP_GETGLOBAL: {
    int g = GETARG_Bx(i);
    if (!ttisstring(&p->k[g]))
      return nullptr;
    *name = tsvalue(&p->k[g])->data();
    return "global";
  }
  case OP_MOVE: {
    int a = GETARG_A(i);
    int b = GETARG_B(i);
    // Following only moves from a lower register makes every step go down, so the recursion ends.
    if (b < a)
      return getobjname(ci, b, name);
    return nullptr;
  }
  case OP_GETTABLE:
    *name = kname(p, GETARG_C(i));
    return "field";
  case OP_SELF:
    *name = kname(p, GETARG_C(i));
    return "method";
  default:
    return nullptr;
  }
}

// Name of the function running in ci, from the instruction that called it.
const char* getfuncname(CallInfo* ci, const char** name)
{
  if (ci == nullptr)
    return nullptr;
  CallInfo* caller = ci - 1;
  // After a tail call the frame below is no longer the real caller, and a C caller has no
  // instruction to inspect.
  if ((isLua(ci) && ci->tailcalls > 0) || !isLua(caller))
    return nullptr;
  int pc = currentpc(caller);
  if (pc < 0)
    return nullptr;
  Instruction i = ciProto(caller)->code[pc];
  // Other instructions can also start a function, for example through a metamethod, and those give
  // no name.
  if (GET_OPCODE(i) == OP_CALL || GET_OPCODE(i) == OP_TAILCALL)
    return getobjname(caller, GETARG_A(i), name);
  return nullptr;
}

bool isinstack(CallInfo* ci, const Value* o)
{
  // Tests each slot for equality because `o` may point outside the stack, at a constant for
  // instance, where an ordering comparison of pointers has no defined meaning.
  for (Value* p = ci->base; p < ci->top; p++)
    if (o == p)
      return true;
  return false;
}

void addinfo(lua_State* L, const char* msg)
{
  CallInfo* ci = L->ci;
  // Pushes a new message with the position in front. In a C frame the plain message stays on top.
  if (isLua(ci)) {
    char buff[LUA_IDSIZE];
    int line = luaG_currentline(L, ci);
    luaO_chunkid(buff, ciProto(ci)->source->data(), LUA_IDSIZE);
    luaO_pushfstring(L, "%s:%d: %s", buff, line, msg);
  }
}

} // namespace

int luaG_currentline(lua_State*, CallInfo* ci)
{
  int pc = currentpc(ci);
  if (pc < 0)
    return -1;
  Proto* p = ciProto(ci);
  // A prototype may carry no line table, in which case its lines are unknown.
  return pc < p->sizelineinfo ? p->lineinfo[pc] : -1;
}

// Expects the error value on top and does not return.
void luaG_errormsg(lua_State* L)
{
  if (L->errfunc != 0) {
    Value* errfunc = restorestack(L, L->errfunc);
    // A handler that is not a function ends in LUA_ERRERR, since it cannot be called to process
    // the error.
    if (!ttisfunction(errfunc))
      luaD_throw(L, LUA_ERRERR);
    L->top[0] = L->top[-1]; // the message becomes the argument
    // Turns [message] into [handler, message]. The handler is copied before incr_top, which may
    // move the stack that `errfunc` points into. Its single result becomes the error value.
    L->top[-1] = *errfunc;
    incr_top(L);
    luaD_call(L, L->top - 2, 1);
  }
  luaD_throw(L, LUA_ERRRUN);
}

void luaG_runerror(lua_State* L, const char* fmt, ...)
{
  va_list args;
  va_start(args, fmt);
  const char* msg = luaO_pushvfstring(L, fmt, args);
  va_end(args);
  addinfo(L, msg);
  luaG_errormsg(L);
}

void luaG_typeerror(lua_State* L, const Value* o, const char* op)
{
  const char* name = nullptr;
  const char* t = luaT_typename(o->tt);
  // Only a register of the current frame can be traced to a variable. Calling an undefined global
  // foo finds the GETGLOBAL that loaded it and reports: attempt to call global `foo' (a nil
  // value).
  const char* kind = isinstack(L->ci, o) ? getobjname(L->ci, static_cast<int>(o - L->base), &name) : nullptr;
  if (kind)
    luaG_runerror(L, "attempt to %s %s `%s' (a %s value)", op, kind, name, t);
  luaG_runerror(L, "attempt to %s a %s value", op, t);
}

void luaG_concaterror(lua_State* L, Value* p1, Value* p2)
{
  // A string on the left cannot be the cause, so the right operand is blamed.
  if (ttisstring(p1))
    p1 = p2;
  luaG_typeerror(L, p1, "concatenate");
}

void luaG_aritherror(lua_State* L, const Value* p1, const Value* p2)
{
  Value temp;
  // In 1 + {} the first operand converts, so the table stays the one reported.
  if (luaV_tonumber(p1, &temp) == nullptr)
    p2 = p1; // the first operand is the culprit
  luaG_typeerror(L, p2, "perform arithmetic on");
}

void luaG_ordererror(lua_State* L, const Value* p1, const Value* p2)
{
  const char* t1 = luaT_typename(p1->tt);
  const char* t2 = luaT_typename(p2->tt);
  if (t1[2] == t2[2])
    luaG_runerror(L, "attempt to compare two %s values", t1);
  luaG_runerror(L, "attempt to compare %s with %s", t1, t2);
}

// ---- byte-code checker -------------------------------------------------------

bool luaG_checkcode(const Proto* pt)
{
  const int maxstack = pt->maxstacksize;
  const int size = pt->sizecode;
  auto reg = [&](int r) { return r >= 0 && r < maxstack; };
  auto rk = [&](int r) { return r < kMaxStack ? reg(r) : r - kMaxStack < pt->sizek; };
  // Parameters, plus one slot when the function is variadic, must fit in the declared stack.
  if (maxstack > kMaxStack || pt->numparams + pt->is_vararg > maxstack)
    return false;
  // Line information is either complete, one entry per instruction, or absent.
  if (pt->sizelineinfo != size && pt->sizelineinfo != 0)
    return false;
  if (pt->sizeupvalues != pt->nups && pt->sizeupvalues != 0)
    return false;
  // Ending in RETURN keeps execution from running off the end of the code.
  if (size == 0 || GET_OPCODE(pt->code[size - 1]) != OP_RETURN)
    return false;
  // The lines after a CLOSURE that name its upvalues are part of it, never
  // instructions of their own: no jump or skip may land on one.
  std::vector<bool> upvalueLine(static_cast<std::size_t>(size), false);
  for (int pc = 0; pc < size; pc++) {
    Instruction i = pt->code[pc];
    int bx = GETARG_Bx(i);
    if (GET_OPCODE(i) != OP_CLOSURE || bx >= pt->sizep || pt->p[bx] == nullptr)
      continue;
    // Advancing `pc` here keeps the marked lines from being read as instructions by this pass.
    for (int j = 1; j <= pt->p[bx]->nups && pc + 1 < size; j++)
      upvalueLine[static_cast<std::size_t>(++pc)] = true;
  }
  auto target = [&](int dest) { return dest >= 0 && dest < size && !upvalueLine[static_cast<std::size_t>(dest)]; };
  for (int pc = 0; pc < size; pc++) {
    Instruction i = pt->code[pc];
    // Must come first: the mode lookups below depend on a known opcode.
    if ((i & 0x3F) >= NUM_OPCODES)
      return false;
    OpCode op = GET_OPCODE(i);
    int a = GETARG_A(i), b = GETARG_B(i), c = GETARG_C(i);
    if (testOpMode(op, OpModesetA) && !reg(a))
      return false;
    // A test instruction works as a pair with the jump after it, so that jump has to be there.
    if (testOpMode(op, OpModeT) && (pc + 1 >= size || GET_OPCODE(pt->code[pc + 1]) != OP_JMP))
      return false;
    switch (getOpMode(op)) {
    case iABC:
      if (testOpMode(op, OpModeBreg) && !reg(b))
        return false;
      if (testOpMode(op, OpModeBrk) && !rk(b))
        return false;
      if (testOpMode(op, OpModeCrk) && !rk(c))
        return false;
      break;
    case iABx:
      if (testOpMode(op, OpModeK) && GETARG_Bx(i) >= pt->sizek)
        return false;
      break;
    case iAsBx: {
      // Offsets count from the following instruction: at pc 4, an offset of -3 lands on 2.
      if (!target(pc + 1 + GETARG_sBx(i)))
        return false;
      break;
    }
    }
    switch (op) {
    case OP_LOADBOOL:
      if (c && !target(pc + 2))
        return false; // the instruction after the skipped one must exist
      break;
    case OP_LOADNIL:
      if (!reg(b) || b < a)
        return false;
      break;
    case OP_GETUPVAL:
    case OP_SETUPVAL:
      if (b >= pt->nups || !reg(a))
        return false;
      break;
    case OP_GETGLOBAL:
    case OP_SETGLOBAL:
      if (!ttisstring(&pt->k[GETARG_Bx(i)]) || !reg(a))
        return false;
      break;
    case OP_SETTABLE:
    case OP_SELF:
      // SELF fills two registers, the function in A and the object in A + 1.
      if (!reg(a) || (op == OP_SELF && !reg(a + 1)))
        return false;
      break;
    case OP_CONCAT:
      // With B below C, checking C covers the whole range.
      if (b >= c || !reg(c))
        return false;
      break;
    case OP_TEST:
      break;
    case OP_FORLOOP:
      if (!reg(a + 2))
        return false;
      break;
    case OP_TFORPREP:
      if (!reg(a + 1))
        return false;
      break;
    case OP_TFORLOOP:
      // A + C + 5 is the highest register allowed for: with a stack of 10 and A = 2, C = 2 reaches
      // 9 and passes, while C = 3 is refused.
      if (a + c + 5 >= maxstack)
        return false;
      break;
    case OP_CALL:
    case OP_TAILCALL:
    case OP_RETURN: {
      if (!reg(a))
        return false;
      // B - 1 values are used, and B = 0 means up to the top. A call's arguments start after A and
      // end at A + B - 1; returned values start at A and end at A + B - 2. An empty return has B =
      // 1, which with A = 0 would give register -1, hence the exception.
      if (b > 0 && !reg(a + b - (op == OP_RETURN ? 2 : 1)) && !(op == OP_RETURN && b == 1))
        return false;
      if (op == OP_RETURN)
        break;
      if (c == 0) {
        // All results: only a call, return or list store may take them.
        if (pc + 1 >= size)
          return false;
        Instruction n = pt->code[pc + 1];
        OpCode nop = GET_OPCODE(n);
        if (!(((nop == OP_CALL || nop == OP_TAILCALL || nop == OP_RETURN) && GETARG_B(n) == 0) || nop == OP_SETLISTO))
          return false;
      } else if (c > 1 && !reg(a + c - 2)) {
        return false;
      }
      break;
    }
    case OP_SETLIST:
      // The low part of Bx is the item count minus one. If it is 2, three items lie in A + 1 to A
      // + 3.
      if (!reg(a) || !reg(a + (GETARG_Bx(i) & (kFieldsPerFlush - 1)) + 1))
        return false;
      break;
    case OP_SETLISTO:
    case OP_CLOSE:
    case OP_NEWTABLE:
      if (!reg(a))
        return false;
      break;
    case OP_CLOSURE: {
      int bx = GETARG_Bx(i);
      if (bx >= pt->sizep || pt->p[bx] == nullptr)
        return false;
      int nup = pt->p[bx]->nups;
      // The upvalue lines must all exist and leave room for at least one instruction after them.
      if (pc + nup >= size)
        return false;
      for (int j = 1; j <= nup; j++) {
        Instruction u = pt->code[pc + j];
        OpCode uop = GET_OPCODE(u);
        // Each line either shares an upvalue of this function or captures one of its registers, so
        // B is checked against the matching limit.
        if (uop == OP_GETUPVAL ? GETARG_B(u) >= pt->nups : (uop != OP_MOVE || !reg(GETARG_B(u))))
          return false;
      }
      // Skips the lines just checked, which do not follow the rules for ordinary instructions.
      pc += nup;
      break;
    }
    default:
      break;
    }
  }
  return true;
}

} // namespace script

// ---- stack inspection for the embedding interface ---------------------------

using namespace script;

int lua_getstack(lua_State* L, int level, lua_Debug* ar)
{
  CallInfo* ci;
  // Level 0 is the running function. If it has replaced two frames by tail calls, asking for level
  // 1 leaves the count at -2, which marks a lost frame.
  for (ci = L->ci; level > 0 && ci > L->base_ci; ci--) {
    level--;
    if (isLua(ci))
      level -= ci->tailcalls; // frames lost to tail calls count too
  }
  if (level > 0 || ci == L->base_ci)
    return 0;
  // Stored as an index so it survives a move of the frame array. Zero is free to mean a lost frame
  // because the base frame itself is refused above.
  ar->i_ci = level < 0 ? 0 : static_cast<int>(ci - L->base_ci);
  return 1;
}

static void funcinfo(lua_Debug* ar, const Value* func)
{
  Closure* cl = clvalue(func);
  if (cl->c.isC) {
    ar->source = "=[C]";
    ar->linedefined = -1;
    ar->what = "C";
  } else {
    ar->source = cl->l.p->source->data();
    ar->linedefined = cl->l.p->lineDefined;
    // A definition line of 0 identifies the main body of a chunk.
    ar->what = ar->linedefined == 0 ? "main" : "Lua";
  }
  luaO_chunkid(ar->short_src, ar->source, LUA_IDSIZE);
}

static void tailinfo(lua_Debug* ar)
{
  ar->name = ar->namewhat = "";
  ar->what = "tail";
  ar->linedefined = ar->currentline = -1;
  ar->source = "=(tail call)";
  luaO_chunkid(ar->short_src, ar->source, LUA_IDSIZE);
  ar->nups = 0;
}

int lua_getinfo(lua_State* L, const char* what, lua_Debug* ar)
{
  Value* f = nullptr;
  CallInfo* ci = nullptr;
  Value fromTop;
  if (*what == '>') {
    // Copied because the slot is given up before the fields are filled in. With '>' there is no
    // frame, so current line and name come out as unknown.
    fromTop = L->top[-1];
    if (!ttisfunction(&fromTop)) {
      L->top--;
      luaG_runerror(L, "value for `lua_getinfo' is not a function");
    }
    f = &fromTop;
    L->top--;
    what++;
  } else if (ar->i_ci != 0) {
    // The record must come from lua_getstack, and its frame must still be active.
    ci = L->base_ci + ar->i_ci;
    f = ci->base - 1;
  }
  if (f == nullptr) {
    tailinfo(ar);
    for (; *what; what++)
      if (*what == 'f') {
        // A lost frame has no function to push, so nil takes its place and the caller can pop the
        // same number of values.
        setnilvalue(L->top);
        incr_top(L);
      }
    return 1;
  }
  int status = 1;
  for (; *what; what++) {
    switch (*what) {
    case 'S':
      funcinfo(ar, f);
      break;
    case 'l':
      ar->currentline = ci ? luaG_currentline(L, ci) : -1;
      break;
    case 'u':
      // Read through the C view for both kinds of closure, which relies on the two layouts sharing
      // this field.
      ar->nups = clvalue(f)->c.nupvalues;
      break;
    case 'n':
      ar->namewhat = ci ? getfuncname(ci, &ar->name) : nullptr;
      if (ar->namewhat == nullptr) {
        ar->namewhat = "";
        ar->name = nullptr;
      }
      break;
    case 'f':
      *L->top = *f;
      incr_top(L);
      break;
    default:
      // An unknown letter only lowers the status; the remaining letters are still processed.
      status = 0;
      break;
    }
  }
  return status;
}
