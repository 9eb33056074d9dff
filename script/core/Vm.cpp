// The virtual machine: value operations with tag methods, and the execution
// loop of the register machine.
#include "script/core/Vm.h"

#include "script/core/Debug.h"
#include "script/core/Do.h"
#include "script/core/Func.h"
#include "script/core/Gc.h"
#include "script/core/Mem.h"
#include "script/core/Opcodes.h"
#include "script/core/Strings.h"
#include "script/core/Table.h"
#include "script/core/TagMethods.h"

#include <cstring>

namespace script {

namespace {

// Runs compiled functions as a register machine and supplies the value operations its instructions
// share. luaV_execute handles common cases inline, such as adding two numbers or reading a present
// key, and hands the rest to helpers that convert operands or call a handler through callTMres or
// callTM. A handler can run script code and move the stack, so these two work on copies and the
// loop reloads base and ci afterwards. Calls between script functions stay inside one loop, which
// starts over with the new frame.
constexpr int kMaxTagLoop = 100;
// luaV_concat measures this in characters, not bytes, and a joined text must stay below it.
constexpr std::size_t kMaxStringSize = 4294967294u;

// ---- conversions -----------------------------------------------------------

} // namespace

// Returns obj itself for a number, n for text that parses as one, and nullptr otherwise. obj is
// not changed, so n must live as long as the result is used.
const Value* luaV_tonumber(const Value* obj, Value* n)
{
  if (ttisnumber(obj))
    return obj;
  lua_Number num;
  if (ttisstring(obj) && luaO_str2d(tsvalue(obj)->data(), tsvalue(obj)->len, &num)) {
    setnvalue(n, num);
    return n;
  }
  if (ttiswstring(obj) && luaO_wstr2d(tsvalue(obj)->wdata(), tsvalue(obj)->len, &num)) {
    setnvalue(n, num);
    return n;
  }
  return nullptr;
}

// Rewrites a number in place as its text, so the caller's register changes type. A wide string
// gives false, which keeps the two kinds of string from mixing.
bool luaV_tostring(lua_State* L, Value* obj)
{
  if (ttisstring(obj))
    return true;
  if (!ttisnumber(obj))
    return false;
  char s[32];
  int len = luaO_number2str(obj->n, s);
  setsvalue(obj, luaS_newlstr(L, s, static_cast<std::size_t>(len)));
  return true;
}

// The same for wide text: here an 8-bit string gives false.
bool luaV_towstring(lua_State* L, Value* obj)
{
  if (ttiswstring(obj))
    return true;
  if (!ttisnumber(obj))
    return false;
  char s[32];
  lua_WChar w[32];
  int len = luaO_number2str(obj->n, s);
  for (int i = 0; i < len; i++)
    w[i] = static_cast<unsigned char>(s[i]);
  setsvalue(obj, luaS_newlwstr(L, w, static_cast<std::size_t>(len)));
  return true;
}

namespace {

// On success o points at a number, either the original or the copy in n; on failure o is
// unchanged. The original register is not touched.
inline bool tonumber(const Value*& o, Value* n)
{
  if (ttisnumber(o))
    return true;
  const Value* r = luaV_tonumber(o, n);
  if (!r)
    return false;
  o = r;
  return true;
}

// ---- tag-method calls ------------------------------------------------------

// Calls f(p1, p2) and stores its first result in the stack slot res.
void callTMres(lua_State* L, const Value* f, const Value* p1, const Value* p2, Value* res)
{
  // Kept as an offset, because the stack check or the call can move the stack and leave res
  // pointing at the old one.
  std::ptrdiff_t result = savestack(L, res);
  Value fv = *f, a = *p1, b = *p2; // the stack may move below
  luaD_checkstack(L, 3);
  L->top[0] = fv;
  L->top[1] = a;
  L->top[2] = b;
  L->top += 3;
  luaD_call(L, L->top - 3, 1);
  res = restorestack(L, result);
  // Popping first also lets callers pass L->top as res: the result then lies at L->top, where the
  // comparisons read it.
  L->top--;
  *res = *L->top;
}

void callTM(lua_State* L, const Value* f, const Value* p1, const Value* p2, const Value* p3)
{
  // Copied before the stack check, since the arguments may point into the stack.
  Value fv = *f, a = *p1, b = *p2, c = *p3;
  luaD_checkstack(L, 4);
  L->top[0] = fv;
  L->top[1] = a;
  L->top[2] = b;
  L->top[3] = c;
  L->top += 4;
  luaD_call(L, L->top - 4, 0);
}

bool call_binTM(lua_State* L, const Value* p1, const Value* p2, Value* res, TMS event)
{
  // The left operand's handler wins and the right one is asked only if the left gives nil. A left
  // value that is neither nil nor a function ends the search with false.
  const Value* tm = luaT_gettmbyobj(L, p1, event);
  if (ttisnil(tm))
    tm = luaT_gettmbyobj(L, p2, event);
  if (!ttisfunction(tm))
    return false;
  callTMres(L, tm, p1, p2, res);
  return true;
}

// Two objects share a handler only if both metatables hold the same one by raw equality. With one
// common metatable the second lookup is skipped.
const Value* get_compTM(lua_State* L, Table* mt1, Table* mt2, TMS event)
{
  const Value* tm1 = fasttm(L, mt1, event);
  if (tm1 == nullptr)
    return nullptr;
  if (mt1 == mt2)
    return tm1;
  const Value* tm2 = fasttm(L, mt2, event);
  if (tm2 == nullptr || !luaO_rawequalObj(tm1, tm2))
    return nullptr;
  return tm1;
}

// -1 when there is no common handler, else the handler's truth value.
int call_orderTM(lua_State* L, const Value* p1, const Value* p2, TMS event)
{
  // Both operands must give the same handler, so one side alone cannot decide the order.
  const Value* tm1 = luaT_gettmbyobj(L, p1, event);
  if (ttisnil(tm1))
    return -1;
  const Value* tm2 = luaT_gettmbyobj(L, p2, event);
  if (!luaO_rawequalObj(tm1, tm2))
    return -1;
  callTMres(L, tm1, p1, p2, L->top);
  return !isfalse(L->top);
}

// strcoll over texts that may hold zero bytes: compares piece by piece.
int l_strcmp(const LString* ls, const LString* rs)
{
  const char* l = ls->data();
  std::size_t ll = ls->len;
  const char* r = rs->data();
  std::size_t lr = rs->len;
  for (;;) {
    // strcoll stops at a zero byte, so each pass compares one piece. For a, zero, b against a,
    // zero, c the first pass finds a equal and steps 2 bytes on; the second compares b with c.
    int temp = std::strcoll(l, r);
    if (temp != 0)
      return temp;
    std::size_t len = std::strlen(l); // both pieces are equal up to here
    // The right text ends here: the two are equal if the left ends too, else the left is longer
    // and so greater.
    if (len == lr)
      return len == ll ? 0 : 1;
    if (len == ll)
      return -1;
    len++;
    l += len;
    ll -= len;
    r += len;
    lr -= len;
  }
}

// ---- arithmetic ------------------------------------------------------------

inline lua_Number bitResult(std::uint32_t v) { return static_cast<lua_Number>(v); }

void Arith(lua_State* L, Value* ra, const Value* rb, const Value* rc, TMS op)
{
  Value tempb, tempc;
  const Value* b = rb;
  const Value* c = rc;
  if (tonumber(b, &tempb) && tonumber(c, &tempc)) {
    // Both numbers are read before ra is written, as ra may be the same register as an operand.
    lua_Number nb = b->n, nc = c->n;
    switch (op) {
    case TM_ADD: setnvalue(ra, nb + nc); break;
    case TM_SUB: setnvalue(ra, nb - nc); break;
    case TM_MUL: setnvalue(ra, nb * nc); break;
    case TM_DIV: setnvalue(ra, nb / nc); break;
    case TM_UNM: setnvalue(ra, -nb); break;
    default: break;
    }
    return;
  }
  // The handler gets the original operands, so a string that did convert still arrives as a
  // string.
  if (!call_binTM(L, rb, rc, ra, op))
    luaG_aritherror(L, rb, rc);
}

// The bit operators take numbers only: no conversion, no handler.
void BitOp(lua_State* L, Value* ra, const Value* rb, const Value* rc, OpCode op)
{
  if (!ttisnumber(rb) || !ttisnumber(rc))
    luaG_aritherror(L, rb, rc);
  std::uint32_t x = luaO_touint32(rb->n);
  std::uint32_t y = luaO_touint32(rc->n);
  std::uint32_t r = 0;
  switch (op) {
  case OP_AND: r = x & y; break;
  case OP_OR: r = x | y; break;
  // Only the low five bits of the count are used: 1 shifted by 33 moves one place and gives 2.
  case OP_SHL: r = x << (y & 31); break;
  case OP_SHR: r = x >> (y & 31); break;
  case OP_POW: r = x ^ y; break;
  default: break;
  }
  setnvalue(ra, bitResult(r));
}

// `^`: exclusive or of numbers; convertible strings go to a global __pow.
void Pow(lua_State* L, Value* ra, const Value* rb, const Value* rc)
{
  if (ttisnumber(rb) && ttisnumber(rc)) {
    // For example, 6 ^ 3 is 5.
    BitOp(L, ra, rb, rc, OP_POW);
    return;
  }
  Value tempb, tempc;
  const Value* b = rb;
  const Value* c = rc;
  if (tonumber(b, &tempb) && tonumber(c, &tempc)) {
    // Mixed operands come here too: 2 ^ "3" calls the global with the numbers 2 and 3. b and c may
    // point at the local temporaries, which callTMres copies before the call.
    const Value* f = luaH_getstr(hvalue(gt(L)), luaS_new(L, "__pow"));
    if (!ttisfunction(f))
      luaG_runerror(L, "`__pow' (`^' operator) is not a function");
    callTMres(L, f, b, c, ra);
    return;
  }
  if (!call_binTM(L, rb, rc, ra, TM_POW))
    luaG_aritherror(L, rb, rc);
}

} // namespace

// ---- indexing --------------------------------------------------------------

void luaV_gettable(lua_State* L, const Value* t, Value* key, Value* val)
{
  // Gives a userdata's metatable an address that t can point to in the next round.
  Value holder;
  // Each round either finishes or moves t one step along the handler chain; a chain that has not
  // ended after 100 rounds is treated as a cycle.
  for (int loop = 0; loop < kMaxTagLoop; loop++) {
    const Value* tm;
    if (ttistable(t)) {
      Table* h = hvalue(t);
      const Value* res = ttisstring(key) ? luaH_getstr(h, tsvalue(key)) : luaH_get(h, key);
      if (!ttisnil(res)) {
        *val = *res;
        return;
      }
      // A nil slot counts as absent, and without an __index field the answer is nil, not an error.
      tm = fasttm(L, h->metatable, TM_INDEX);
      if (tm == nullptr) {
        setnilvalue(val);
        return;
      }
    } else {
      tm = luaT_gettmbyobj(L, t, TM_INDEX);
      if (ttisnil(tm)) {
        // No handler: a userdata indexes its metatable itself; nil fails.
        if (!ttisuserdata(t))
          luaG_typeerror(L, t, "index");
        sethvalue(&holder, uvalue(t)->metatable);
        t = &holder;
        continue;
      }
    }
    if (ttisfunction(tm)) {
      callTMres(L, tm, t, key, val);
      return;
    }
    // A handler that is not a function is indexed in turn with the same key, its own handlers
    // included.
    t = tm;
  }
  luaG_runerror(L, "loop in gettable");
}

// A key with a non-nil value is overwritten at once; __newindex is asked only for an absent one.
// Unlike in luaV_gettable, a userdata without a handler raises an error.
void luaV_settable(lua_State* L, const Value* t, Value* key, const Value* val)
{
  for (int loop = 0; loop < kMaxTagLoop; loop++) {
    const Value* tm;
    if (ttistable(t)) {
      Table* h = hvalue(t);
      const Value* old = luaH_get(h, key);
      if (!ttisnil(old)) {
        // h may itself serve as a metatable, so its cached handler misses are dropped when a field
        // changes.
        h->flags = 0;
        *const_cast<Value*>(old) = *val;
        return;
      }
      if ((tm = fasttm(L, h->metatable, TM_NEWINDEX)) == nullptr) {
        *luaH_set(L, h, key) = *val;
        return;
      }
    } else {
      tm = luaT_gettmbyobj(L, t, TM_NEWINDEX);
      if (ttisnil(tm))
        luaG_typeerror(L, t, "index");
    }
    if (ttisfunction(tm)) {
      callTM(L, tm, t, key, val);
      return;
    }
    t = tm;
  }
  luaG_runerror(L, "loop in settable");
}

// ---- comparisons -----------------------------------------------------------

bool luaV_lessthan(lua_State* L, const Value* l, const Value* r)
{
  // Mixed types fail before any handler is asked and nothing is converted, so 1 < "2" raises an
  // error.
  if (l->tt != r->tt)
    luaG_ordererror(L, l, r);
  if (ttisnumber(l))
    return l->n < r->n;
  if (ttisstring(l))
    return l_strcmp(tsvalue(l), tsvalue(r)) < 0;
  int res = call_orderTM(L, l, r, TM_LT);
  if (res == -1)
    luaG_ordererror(L, l, r);
  return res != 0;
}

static bool luaV_lessequal(lua_State* L, const Value* l, const Value* r)
{
  if (l->tt != r->tt)
    luaG_ordererror(L, l, r);
  if (ttisnumber(l))
    return l->n <= r->n;
  if (ttisstring(l))
    return l_strcmp(tsvalue(l), tsvalue(r)) <= 0;
  int res = call_orderTM(L, l, r, TM_LE);
  // Only when there is no common __le is __lt tried with the operands swapped: if r < l is false,
  // l <= r is true.
  if (res != -1)
    return res != 0;
  res = call_orderTM(L, r, l, TM_LT); // a <= b as not (b < a)
  if (res == -1)
    luaG_ordererror(L, l, r);
  return res == 0;
}

// The operands must already have the same type, as only the tag of t1 is examined. An object
// equals itself without a handler; __eq is asked only about two different tables or userdata.
bool luaV_equalval(lua_State* L, const Value* t1, const Value* t2)
{
  const Value* tm;
  switch (t1->tt) {
  case LUA_TNIL:
    return true;
  case LUA_TNUMBER:
    return t1->n == t2->n;
  case LUA_TBOOLEAN:
    return t1->b == t2->b;
  case LUA_TLIGHTUSERDATA:
    return t1->p == t2->p;
  case LUA_TUSERDATA:
    if (uvalue(t1) == uvalue(t2))
      return true;
    tm = get_compTM(L, uvalue(t1)->metatable, uvalue(t2)->metatable, TM_EQ);
    break;
  case LUA_TTABLE:
    if (hvalue(t1) == hvalue(t2))
      return true;
    tm = get_compTM(L, hvalue(t1)->metatable, hvalue(t2)->metatable, TM_EQ);
    break;
  default:
    return t1->gc == t2->gc;
  }
  if (tm == nullptr)
    return false;
  callTMres(L, tm, t1, t2, L->top);
  return !isfalse(L->top);
}

// ---- concatenation ---------------------------------------------------------

void luaV_concat(lua_State* L, int total, int last)
{
  // The last string-like operand decides between 8-bit and wide text.
  bool wide = false;
  // Scans from the right and stops at the first string of either kind. With numbers only, wide
  // stays false, so 1 .. 2 gives the 8-bit text "12".
  for (Value* p = L->base + last; p > L->base + last - total; p--) {
    if (ttisstring(p))
      break;
    if (ttiswstring(p)) {
      wide = true;
      break;
    }
  }
  auto conv = [&](Value* v) { return wide ? luaV_towstring(L, v) : luaV_tostring(L, v); };
  const std::size_t unit = wide ? sizeof(lua_WChar) : 1;
  // Works from right to left, each round replacing its n rightmost operands by one value. At the
  // end the result is in the lowest register, where OP_CONCAT picks it up.
  do {
    // Computed anew each round, because a handler may have moved the stack.
    Value* top = L->base + last + 1;
    int n = 2; // operands handled this round
    if (!conv(top - 2) || !conv(top - 1)) {
      // The handler's result replaces the left operand and becomes the right operand of the next
      // round.
      if (!call_binTM(L, top - 2, top - 1, top - 2, TM_CONCAT))
        luaG_concaterror(L, top - 2, top - 1);
    } else if (tsvalue(top - 1)->len > 0) {
      std::size_t tl = tsvalue(top - 1)->len;
      // Extends the join leftwards while operands convert, so a chain of strings is built in one
      // copy. An operand that does not convert is left for the next round.
      for (n = 1; n < total && conv(top - n - 1); n++) {
        std::size_t l = tsvalue(top - n - 1)->len;
        // Subtracting from the limit avoids forming a sum that is already too large.
        if (l >= kMaxStringSize - tl)
          luaG_runerror(L, "string size overflow");
        tl += l;
      }
      char* buffer = luaZ_openspace(L, &G(L)->buff, tl * unit);
      std::size_t at = 0;
      for (int i = n; i > 0; i--) {
        std::size_t l = tsvalue(top - i)->len * unit;
        std::memcpy(buffer + at, tsvalue(top - i)->data(), l);
        at += l;
      }
      if (wide)
        setsvalue(top - n, luaS_newlwstr(L, reinterpret_cast<lua_WChar*>(buffer), tl));
      else
        setsvalue(top - n, luaS_newlstr(L, buffer, tl));
    }
    // n operands became one: joining 3 of 4 leaves total at 2 and last 2 lower. An empty right
    // operand skips the join, and the converted left one is the result.
    total -= n - 1;
    last -= n - 1;
  } while (total > 1);
}

// ---- execution -------------------------------------------------------------

void luaV_setbudget(lua_State* L, std::uint64_t steps)
{
  // A count of 0 turns the counting off. luaV_execute reads this flag at its reentry label only,
  // so a running frame does not see a change at once.
  G(L)->budgeted = steps > 0;
  G(L)->budget = steps;
}

namespace {

// Counts one instruction against the budget; raises once it is spent.
void spendbudget(lua_State* L)
{
  GlobalState* g = G(L);
  // Tested before the decrement, so a budget of 3 runs three instructions and the fourth raises.
  // The count stays 0 until it is set anew, so script code that catches the error soon raises it
  // again.
  if (g->budget == 0)
    luaG_runerror(L, "instruction budget exhausted");
  g->budget--;
}

} // namespace

// nexeccalls is the number of script frames to finish before control goes back to the C++ caller.
// A script-to-script call adds one and a return takes one off; a tail call to a script function
// reuses its frame and changes nothing.
void luaV_execute(lua_State* L, int nexeccalls)
{
  LClosure* cl;
  Value* base;
  Value* k;
  const Instruction* pc;
  CallInfo* ci;
  bool budgeted;

// Saves the position for error messages and reloads what a call may move.
#define PROTECT(x)        \
  {                       \
    ci->savedpc = pc;     \
    x;                    \
    base = L->base;       \
    ci = L->ci;           \
  }
// These macros use the current base, so RA(i) is right again after PROTECT, while the local ra may
// still point into the old stack.
#define RA(i) (base + GETARG_A(i))
#define RB(i) (base + GETARG_B(i))
// Operands from kMaxStack up name constants: kMaxStack + 2 is k[2], while 2 is the register
// base[2].
#define RKB(i) (GETARG_B(i) >= kMaxStack ? k + (GETARG_B(i) - kMaxStack) : base + GETARG_B(i))
#define RKC(i) (GETARG_C(i) >= kMaxStack ? k + (GETARG_C(i) - kMaxStack) : base + GETARG_C(i))
#define KBx(i) (k + GETARG_Bx(i))

// Frames start and resume here with all locals loaded from the current CallInfo, so savedpc must
// be stored before control leaves a frame.
reentry:
  ci = L->ci;
  // The running function sits one slot below the base of its frame.
  cl = &clvalue(ci->base - 1)->l;
  base = ci->base;
  k = cl->p->k;
  pc = ci->savedpc;
  budgeted = G(L)->budgeted;
  for (;;) {
    if (budgeted) [[unlikely]] {
      ci->savedpc = pc;
      spendbudget(L);
    }
    const Instruction i = *pc++;
    Value* ra = RA(i);
    switch (GET_OPCODE(i)) {
    case OP_MOVE:
      *ra = *RB(i);
      break;
    case OP_LOADK:
      *ra = *KBx(i);
      break;
    case OP_LOADBOOL:
      setbvalue(ra, GETARG_B(i));
      // Skipping the next instruction lets two of these in a row leave either true or false in a
      // register.
      if (GETARG_C(i))
        pc++;
      break;
    case OP_LOADNIL: {
      // Clears registers B down to A, both included.
      Value* rb = RB(i);
      do {
        setnilvalue(rb--);
      } while (rb >= ra);
      break;
    }
    case OP_GETUPVAL:
      *ra = *cl->upvals[GETARG_B(i)]->v;
      break;
    case OP_GETGLOBAL: {
      Value* rb = KBx(i);
      // A raw read in the closure's own environment; a missing name, or an environment that is not
      // a table, takes the full path with handlers.
      const Value* v = ttistable(&cl->g) ? luaH_getstr(hvalue(&cl->g), tsvalue(rb)) : &luaO_nilobject;
      if (!ttisnil(v)) {
        *ra = *v;
      } else {
        Value g = cl->g;
        PROTECT(luaV_gettable(L, &g, rb, RA(i)));
      }
      break;
    }
    case OP_GETTABLE: {
      Value* rb = RB(i);
      Value* rc = RKC(i);
      if (ttistable(rb)) {
        Table* h = hvalue(rb);
        const Value* v = ttisstring(rc) ? luaH_getstr(h, tsvalue(rc)) : luaH_get(h, rc);
        if (!ttisnil(v)) {
          *ra = *v;
          break;
        }
        // A set bit means an earlier lookup found no __index. A clear bit proves nothing, so
        // luaV_gettable then looks and records a miss.
        if (h->metatable->flags & (1u << TM_INDEX)) { // known: no __index
          setnilvalue(ra);
          break;
        }
      }
      PROTECT(luaV_gettable(L, rb, rc, ra));
      break;
    }
    case OP_SETGLOBAL: {
      Value g = cl->g;
      PROTECT(luaV_settable(L, &g, KBx(i), ra));
      break;
    }
    case OP_SETUPVAL: {
      UpVal* uv = cl->upvals[GETARG_B(i)];
      *uv->v = *ra;
      break;
    }
    case OP_SETTABLE: {
      Value* rb = RKB(i);
      if (ttistable(ra)) {
        // Fast path: the key exists, or the metatable is known to have no __newindex.
        Table* h = hvalue(ra);
        const Value* old = ttisstring(rb) ? luaH_getstr(h, tsvalue(rb)) : luaH_get(h, rb);
        if (!ttisnil(old)) {
          h->flags = 0;
          *const_cast<Value*>(old) = *RKC(i);
          break;
        }
        if (h->metatable->flags & (1u << TM_NEWINDEX)) {
          // PROTECT saves the position in case inserting the key raises an error.
          PROTECT(*luaH_set(L, h, rb) = *RKC(i));
          break;
        }
      }
      PROTECT(luaV_settable(L, ra, rb, RKC(i)));
      break;
    }
    case OP_NEWTABLE: {
      int b = GETARG_B(i);
      // C is already a power of two, so 3 asks for 8 nodes, while B is an encoded size. The table
      // is stored in ra before the collector runs, so that it is reachable.
      PROTECT(sethvalue(ra, luaH_newhinted(L, luaO_decodehint(b), GETARG_C(i))); luaC_checkGC(L));
      break;
    }
    case OP_SELF: {
      // The key may be a register as well as a constant.
      Value* rb = RB(i);
      Value* rc = RKC(i);
      // The object is copied first, because ra may be the same register as rb and is overwritten
      // by the method.
      ra[1] = *rb;
      if (ttistable(rb) && ttisstring(rc)) {
        const Value* v = luaH_getstr(hvalue(rb), tsvalue(rc));
        if (!ttisnil(v)) {
          *ra = *v;
          break;
        }
      }
      PROTECT(luaV_gettable(L, rb, rc, ra));
      break;
    }
    case OP_ADD: {
      Value* rb = RKB(i);
      Value* rc = RKC(i);
      // Two numbers are handled inline; Arith takes strings and handlers and may move the stack.
      // The next three operators work alike.
      if (ttisnumber(rb) && ttisnumber(rc))
        setnvalue(ra, rb->n + rc->n);
      else
        PROTECT(Arith(L, ra, rb, rc, TM_ADD));
      break;
    }
    case OP_SUB: {
      Value* rb = RKB(i);
      Value* rc = RKC(i);
      if (ttisnumber(rb) && ttisnumber(rc))
        setnvalue(ra, rb->n - rc->n);
      else
        PROTECT(Arith(L, ra, rb, rc, TM_SUB));
      break;
    }
    case OP_MUL: {
      Value* rb = RKB(i);
      Value* rc = RKC(i);
      if (ttisnumber(rb) && ttisnumber(rc))
        setnvalue(ra, rb->n * rc->n);
      else
        PROTECT(Arith(L, ra, rb, rc, TM_MUL));
      break;
    }
    case OP_DIV: {
      Value* rb = RKB(i);
      Value* rc = RKC(i);
      if (ttisnumber(rb) && ttisnumber(rc))
        setnvalue(ra, rb->n / rc->n);
      else
        PROTECT(Arith(L, ra, rb, rc, TM_DIV));
      break;
    }
    case OP_AND:
    case OP_OR:
    case OP_SHL:
    case OP_SHR:
      PROTECT(BitOp(L, ra, RKB(i), RKC(i), GET_OPCODE(i)));
      break;
    case OP_POW:
      PROTECT(Pow(L, ra, RKB(i), RKC(i)));
      break;
    case OP_UNM: {
      Value* rb = RB(i);
      if (ttisnumber(rb))
        setnvalue(ra, -rb->n);
      else
        PROTECT(Arith(L, ra, rb, rb, TM_UNM));
      break;
    }
    case OP_NOT: {
      int res = isfalse(RB(i));
      setbvalue(ra, res);
      break;
    }
    case OP_CONCAT: {
      int b = GETARG_B(i);
      int c = GETARG_C(i);
      // The registers b to c are used up as work space. The result is then fetched through the
      // reloaded base, and RA(i) is worked out again for the same reason.
      PROTECT(luaV_concat(L, c - b + 1, c); luaC_checkGC(L));
      *RA(i) = base[b];
      break;
    }
    case OP_JMP:
      // pc is already past this instruction, so an offset of 0 just goes on with the next one.
      pc += GETARG_sBx(i);
      break;
    case OP_EQ: {
      Value* rb = RKB(i);
      Value* rc = RKC(i);
      bool eq;
      // Values of different types are unequal and no handler is asked.
      if (rb->tt != rc->tt)
        eq = false;
      else if (ttisnumber(rb))
        eq = rb->n == rc->n;
      else if (rb->tt != LUA_TTABLE && rb->tt != LUA_TUSERDATA)
        eq = luaO_rawequalObj(rb, rc);
      else
        PROTECT(eq = luaV_equalval(L, rb, rc));
      // A jump follows each comparison. If the result differs from A it is skipped, otherwise it
      // is carried out here: a jump at 10 with offset 4 leads to 15, as OP_JMP itself would.
      if (eq != (GETARG_A(i) != 0))
        pc++;
      else
        pc += GETARG_sBx(*pc) + 1;
      break;
    }
    case OP_LT: {
      Value* rb = RKB(i);
      Value* rc = RKC(i);
      bool res;
      if (ttisnumber(rb) && ttisnumber(rc))
        res = rb->n < rc->n;
      else
        PROTECT(res = luaV_lessthan(L, rb, rc));
      if (res != (GETARG_A(i) != 0))
        pc++;
      else
        pc += GETARG_sBx(*pc) + 1;
      break;
    }
    case OP_LE: {
      Value* rb = RKB(i);
      Value* rc = RKC(i);
      bool res;
      if (ttisnumber(rb) && ttisnumber(rc))
        res = rb->n <= rc->n;
      else
        PROTECT(res = luaV_lessequal(L, rb, rc));
      if (res != (GETARG_A(i) != 0))
        pc++;
      else
        pc += GETARG_sBx(*pc) + 1;
      break;
    }
    case OP_TEST: {
      Value* rb = RB(i);
      // With C = 1 a true value is copied and the following jump taken, as `or` needs; with C = 0
      // this happens for a false value, as `and` needs.
      if (isfalse(rb) == (GETARG_C(i) != 0)) {
        pc++;
      } else {
        *ra = *rb;
        pc += GETARG_sBx(*pc) + 1;
      }
      break;
    }
    case OP_CALL:
    case OP_TAILCALL: {
      int b = GETARG_B(i);
      // C is one more than the wanted count: 1 means no results and 0 gives LUA_MULTRET.
      int nresults = GETARG_C(i) - 1;
      if (b != 0)
        L->top = ra + b; // otherwise the previous instruction set the top
      ci->savedpc = pc;
      if (GET_OPCODE(i) == OP_TAILCALL) {
        // The caller's registers are about to be overwritten, so captured variables must leave the
        // stack first.
        if (L->openupval)
          luaF_close(L, base);
        nresults = LUA_MULTRET;
      }
      switch (luaD_precall(L, ra, nresults)) {
      case PCRLUA:
        if (GET_OPCODE(i) == OP_TAILCALL) {
          // Slide the new frame down onto the caller's.
          CallInfo* nci = L->ci;
          CallInfo* oci = nci - 1;
          Value* func = nci->base - 1;
          Value* ofunc = oci->base - 1;
          // If the caller's function is in slot 12 and the new one in slot 20, aux is 8 and
          // everything from the function up to the top moves down 8 slots.
          std::ptrdiff_t aux = func - ofunc;
          for (Value* p = func; p < L->top; p++)
            p[-aux] = *p;
          // nresults of oci is left alone, so the original caller still gets the number of results
          // it asked for.
          oci->base = nci->base - aux;
          oci->top = nci->top - aux;
          oci->savedpc = nci->savedpc;
          oci->tailcalls++;
          L->top -= aux;
          L->base = oci->base;
          L->ci = oci;
        } else {
          nexeccalls++;
        }
        goto reentry;
      case PCRC:
        if (GET_OPCODE(i) == OP_TAILCALL) {
          // Results of the C function are at ra..top: return them.
          base = L->base;
          ci = L->ci;
          ra = RA(i);
          goto doreturn;
        }
        // With a fixed count the top goes back to the frame's limit. With LUA_MULTRET it stays,
        // marking the end of the results for the next instruction.
        if (nresults >= 0)
          L->top = L->ci->top;
        base = L->base;
        ci = L->ci;
        break;
      default:
        return; // yielded
      }
      break;
    }
    case OP_RETURN:
      if (GETARG_B(i) != 0)
        L->top = ra + GETARG_B(i) - 1;
    doreturn: {
      // Variables captured from this frame must be closed before luaD_poscall gives up its slots.
      if (L->openupval && reinterpret_cast<UpVal*>(L->openupval)->v >= base)
        luaF_close(L, base);
      ci->savedpc = pc;
      // Read before luaD_poscall, which ends the frame that ci describes.
      int wanted = ci->nresults;
      luaD_poscall(L, ra);
      // The last frame of this invocation is done, so its C++ caller takes over; otherwise the
      // calling script frame goes on at reentry.
      if (--nexeccalls == 0)
        return;
      if (wanted != LUA_MULTRET)
        L->top = L->ci->top;
      goto reentry;
    }
    case OP_FORLOOP: {
      if (ttisnumber(ra) && ttisnumber(ra + 1) && ttisnumber(ra + 2)) {
        lua_Number step = ra[2].n;
        lua_Number idx = ra->n + step;
        lua_Number limit = ra[1].n;
        // From index 2 with step 3 and limit 5, the index becomes 5 and the loop goes on; the next
        // value, 8, ends it and is not stored. A step of 0 uses the second test.
        if (step > 0 ? idx <= limit : idx >= limit) {
          pc += GETARG_sBx(i);
          ra->n = idx;
        }
        break;
      }
      // Reached when one of the three is not a number. Limit and step are converted in place, so
      // later rounds take the fast path, but the initial value is not converted.
      ci->savedpc = pc;
      if (!ttisnumber(ra))
        luaG_runerror(L, "`for' initial value must be a number");
      Value tmp;
      const Value* plimit = luaV_tonumber(ra + 1, &tmp);
      if (!plimit)
        luaG_runerror(L, "`for' limit must be a number");
      // plimit may point at tmp, so it must be stored before tmp is used again for the step.
      ra[1] = *plimit;
      const Value* pstep = luaV_tonumber(ra + 2, &tmp);
      if (!pstep)
        luaG_runerror(L, "`for' step must be a number");
      ra[2] = *pstep;
      lua_Number step = ra[2].n;
      lua_Number idx = ra->n + step;
      lua_Number limit = ra[1].n;
      if (step > 0 ? idx <= limit : idx >= limit) {
        pc += GETARG_sBx(i);
        ra->n = idx;
      }
      break;
    }
    case OP_TFORLOOP: {
      int nvar = GETARG_C(i) + 1;
      // The call uses copies, since results overwrite the function and its arguments. With C = 1
      // the two variables are in ra + 2 and ra + 3 and the call starts at ra + 4.
      Value* cb = ra + nvar + 2; // call base, above the loop variables
      cb[0] = ra[0];
      cb[1] = ra[1];
      cb[2] = ra[2];
      L->top = cb + 3;
      PROTECT(luaD_call(L, cb, nvar));
      L->top = ci->top;
      // The call may have moved the stack, so both pointers are rebuilt; ra now means the first
      // loop variable, which is also the control value of the next call.
      ra = RA(i) + 2;
      cb = ra + nvar;
      do {
        nvar--;
        ra[nvar] = cb[nvar];
      } while (nvar > 0);
      if (ttisnil(ra))
        pc++; // leave the loop
      else
        pc += GETARG_sBx(*pc) + 1;
      break;
    }
    case OP_TFORPREP:
      if (ttistable(ra)) {
        // A table given in place of an iterator becomes the state, and the global `next` becomes
        // the iterator. The table must be copied before ra is overwritten.
        ra[1] = *ra;
        Value key;
        setsvalue(&key, luaS_new(L, "next"));
        const Value* nextf = luaH_get(hvalue(gt(L)), &key);
        *ra = *nextf;
      }
      pc += GETARG_sBx(i);
      break;
    case OP_SETLIST:
    case OP_SETLISTO: {
      int bc = GETARG_Bx(i);
      int n;
      if (GET_OPCODE(i) == OP_SETLIST) {
        // Bx holds the start index in its high part and the count less one in its low bits. If
        // kFieldsPerFlush were 32, a Bx of 34 would give n = 3 and fill keys 33 to 35.
        n = (bc & (kFieldsPerFlush - 1)) + 1;
      } else {
        // The open form counts the values up to the top left by the previous instruction, then
        // restores the top.
        n = static_cast<int>(L->top - ra) - 1;
        L->top = ci->top;
      }
      bc &= ~(kFieldsPerFlush - 1);
      ci->savedpc = pc;
      if (!ttistable(ra))
        luaG_runerror(L, "bad table in list constructor");
      Table* h = hvalue(ra);
      for (; n > 0; n--)
        *luaH_setnum(L, h, bc + n) = ra[n];
      break;
    }
    case OP_CLOSE:
      // Closures keep the variables from ra upwards after the registers are reused.
      luaF_close(L, ra);
      break;
    case OP_CLOSURE: {
      Proto* p = cl->p->p[GETARG_Bx(i)];
      int nup = p->nups;
      ci->savedpc = pc;
      Closure* ncl = luaF_newLclosure(L, nup, &cl->g);
      ncl->l.p = p;
      // The nup instructions after this one are data and are consumed here: OP_GETUPVAL shares an
      // upvalue of the running closure, the other kind captures one of its registers.
      for (int j = 0; j < nup; j++, pc++) {
        if (GET_OPCODE(*pc) == OP_GETUPVAL)
          ncl->l.upvals[j] = cl->upvals[GETARG_B(*pc)];
        else
          ncl->l.upvals[j] = luaF_findupval(L, base + GETARG_B(*pc));
      }
      // The closure is complete and stored in a register before the collector may run.
      setclvalue(ra, ncl);
      PROTECT(luaC_checkGC(L));
      break;
    }
    default:
      ci->savedpc = pc;
      luaG_runerror(L, "bad opcode");
    }
  }
#undef PROTECT
#undef RA
#undef RB
#undef RKB
#undef RKC
#undef KBx
}

} // namespace script
