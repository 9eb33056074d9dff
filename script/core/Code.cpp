// The code generator: registers, constants, jump lists and expression
// discharge for the single-pass parser.
//
// Conditional jumps come in pairs: a test (EQ, LT, LE or TEST) followed by a
// JMP. Pending jumps are chained through their own offset fields into lists
// that are patched once the target is known; a TEST in such a list may also
// copy the tested value into a target register.
#include "script/core/Code.h"

#include "script/core/Lexer.h"
#include "script/core/Mem.h"
#include "script/core/Strings.h"
#include "script/core/Table.h"

#include <climits>
#include <utility>

namespace script {

namespace {

bool hasjumps(const expdesc* e) { return e->t != e->f; }

void fixjump(FuncState* fs, int pc, int dest)
{
  Instruction& jmp = fs->f->code[pc];
  int offset = dest - (pc + 1);
  if (offset > MAXARG_sBx || offset < -MAXARG_sBx)
    luaX_syntaxerror(fs->ls, "control structure too long");
  SETARG_sBx(jmp, offset);
}

int getjump(FuncState* fs, int pc)
{
  int offset = GETARG_sBx(fs->f->code[pc]);
  return offset == NO_JUMP ? NO_JUMP : (pc + 1) + offset;
}

Instruction* getjumpcontrol(FuncState* fs, int pc)
{
  Instruction* pi = &fs->f->code[pc];
  if (pc >= 1 && testOpMode(GET_OPCODE(*(pi - 1)), OpModeT))
    return pi - 1;
  return pi;
}

// Does some jump of the list not produce the tested value for `cond`?
bool need_value(FuncState* fs, int list, int cond)
{
  for (; list != NO_JUMP; list = getjump(fs, list)) {
    Instruction i = *getjumpcontrol(fs, list);
    if (GET_OPCODE(i) != OP_TEST || GETARG_C(i) != cond)
      return true;
  }
  return false;
}

// A TEST with no destination copies its operand onto itself (a no-op), so
// its A always names a valid register.
void settestreg(Instruction* i, int reg) { SETARG_A(*i, reg == NO_REG ? GETARG_B(*i) : reg); }

void patchlistaux(FuncState* fs, int list, int ttarget, int treg, int ftarget, int freg, int dtarget)
{
  while (list != NO_JUMP) {
    int next = getjump(fs, list);
    Instruction* i = getjumpcontrol(fs, list);
    if (GET_OPCODE(*i) != OP_TEST) {
      fixjump(fs, list, dtarget);
    } else if (GETARG_C(*i)) {
      settestreg(i, treg);
      fixjump(fs, list, ttarget);
    } else {
      settestreg(i, freg);
      fixjump(fs, list, ftarget);
    }
    list = next;
  }
}

void dischargejpc(FuncState* fs)
{
  patchlistaux(fs, fs->jpc, fs->pc, NO_REG, fs->pc, NO_REG, fs->pc);
  fs->jpc = NO_JUMP;
}

void freereg(FuncState* fs, int reg)
{
  if (reg >= fs->nactvar && reg < kMaxStack)
    fs->freereg--;
}

void freeexp(FuncState* fs, expdesc* e)
{
  if (e->k == VNONRELOC)
    freereg(fs, e->info);
}

int addk(FuncState* fs, const Value* k, const Value* v)
{
  const Value* idx = luaH_get(fs->h, k);
  if (ttisnumber(idx))
    return static_cast<int>(idx->n);
  Proto* f = fs->f;
  int oldsize = f->sizek;
  luaM_growvector(fs->L, f->k, fs->nk, f->sizek, MAXARG_Bx, "constant table overflow");
  for (int i = oldsize; i < f->sizek; i++)
    setnilvalue(&f->k[i]);
  f->k[fs->nk] = *v;
  setnvalue(luaH_set(fs->L, fs->h, k), fs->nk);
  return fs->nk++;
}

int nilK(FuncState* fs)
{
  // nil cannot be a key: the constant table itself stands for it.
  Value k, v;
  sethvalue(&k, fs->h);
  setnilvalue(&v);
  return addk(fs, &k, &v);
}

int condjump(FuncState* fs, OpCode op, int a, int b, int c)
{
  luaK_codeABC(fs, op, a, b, c);
  return luaK_jump(fs);
}

void discharge2reg(FuncState* fs, expdesc* e, int reg)
{
  luaK_dischargevars(fs, e);
  switch (e->k) {
  case VNIL:
    luaK_nil(fs, reg, 1);
    break;
  case VFALSE:
  case VTRUE:
    luaK_codeABC(fs, OP_LOADBOOL, reg, e->k == VTRUE, 0);
    break;
  case VK:
    luaK_codeABx(fs, OP_LOADK, reg, e->info);
    break;
  case VRELOCABLE:
    SETARG_A(getcode(fs, e), reg);
    break;
  case VNONRELOC:
    if (reg != e->info)
      luaK_codeABC(fs, OP_MOVE, reg, e->info, 0);
    break;
  default:
    return; // VVOID or VJMP: nothing to do
  }
  e->info = reg;
  e->k = VNONRELOC;
}

void discharge2anyreg(FuncState* fs, expdesc* e)
{
  if (e->k != VNONRELOC) {
    luaK_reserveregs(fs, 1);
    discharge2reg(fs, e, fs->freereg - 1);
  }
}

int code_label(FuncState* fs, int a, int b, int jump)
{
  luaK_getlabel(fs); // these instructions may be jump targets
  return luaK_codeABC(fs, OP_LOADBOOL, a, b, jump);
}

void exp2reg(FuncState* fs, expdesc* e, int reg)
{
  discharge2reg(fs, e, reg);
  if (e->k == VJMP)
    luaK_concat(fs, &e->t, e->info);
  if (hasjumps(e)) {
    int p_f = NO_JUMP; // position of a LOADBOOL false
    int p_t = NO_JUMP; // position of a LOADBOOL true
    if (need_value(fs, e->t, 1) || need_value(fs, e->f, 0)) {
      int fj = e->k == VJMP ? NO_JUMP : luaK_jump(fs);
      p_f = code_label(fs, reg, 0, 1);
      p_t = code_label(fs, reg, 1, 0);
      luaK_patchtohere(fs, fj);
    }
    int final = luaK_getlabel(fs);
    patchlistaux(fs, e->f, p_f, NO_REG, final, reg, p_f);
    patchlistaux(fs, e->t, final, reg, p_t, NO_REG, p_t);
  }
  e->f = e->t = NO_JUMP;
  e->info = reg;
  e->k = VNONRELOC;
}

void invertjump(FuncState* fs, expdesc* e)
{
  Instruction* pc = getjumpcontrol(fs, e->info);
  SETARG_A(*pc, !GETARG_A(*pc));
}

int jumponcond(FuncState* fs, expdesc* e, int cond)
{
  if (e->k == VRELOCABLE) {
    Instruction ie = getcode(fs, e);
    if (GET_OPCODE(ie) == OP_NOT) {
      fs->pc--; // drop the NOT and test its operand the other way
      return condjump(fs, OP_TEST, NO_REG, GETARG_B(ie), !cond);
    }
  }
  discharge2anyreg(fs, e);
  freeexp(fs, e);
  return condjump(fs, OP_TEST, NO_REG, e->info, cond);
}

void codenot(FuncState* fs, expdesc* e)
{
  luaK_dischargevars(fs, e);
  switch (e->k) {
  case VNIL:
  case VFALSE:
    e->k = VTRUE;
    break;
  case VK:
  case VTRUE:
    e->k = VFALSE;
    break;
  case VJMP:
    invertjump(fs, e);
    break;
  case VRELOCABLE:
  case VNONRELOC:
    discharge2anyreg(fs, e);
    freeexp(fs, e);
    e->info = luaK_codeABC(fs, OP_NOT, 0, e->info, 0);
    e->k = VRELOCABLE;
    break;
  default:
    break;
  }
  int temp = e->f;
  e->f = e->t;
  e->t = temp;
}

void codebinop(FuncState* fs, expdesc* res, BinOpr op, int o1, int o2)
{
  if (op <= OPR_POW) {
    OpCode opc = static_cast<OpCode>(static_cast<int>(OP_ADD) + static_cast<int>(op));
    res->info = luaK_codeABC(fs, opc, 0, o1, o2);
    res->k = VRELOCABLE;
    return;
  }
  static const OpCode ops[] = {OP_EQ, OP_EQ, OP_LT, OP_LE, OP_LT, OP_LE};
  int cond = 1;
  if (op >= OPR_GT)
    std::swap(o1, o2); // a > b is b < a
  else if (op == OPR_NE)
    cond = 0;
  res->info = condjump(fs, ops[op - OPR_NE], cond, o1, o2);
  res->k = VJMP;
}

} // namespace

// ---- emission ---------------------------------------------------------------

int luaK_code(FuncState* fs, Instruction i, int line)
{
  Proto* f = fs->f;
  dischargejpc(fs);
  luaM_growvector(fs->L, f->code, fs->pc, f->sizecode, INT_MAX - 2, "code size overflow");
  f->code[fs->pc] = i;
  luaM_growvector(fs->L, f->lineinfo, fs->pc, f->sizelineinfo, INT_MAX - 2, "code size overflow");
  f->lineinfo[fs->pc] = line;
  return fs->pc++;
}

int luaK_codeABC(FuncState* fs, OpCode o, int a, int b, int c)
{
  return luaK_code(fs, CREATE_ABC(o, a, b, c), fs->ls->lastline);
}

int luaK_codeABx(FuncState* fs, OpCode o, int a, int bx)
{
  return luaK_code(fs, CREATE_ABx(o, a, bx), fs->ls->lastline);
}

void luaK_fixline(FuncState* fs, int line) { fs->f->lineinfo[fs->pc - 1] = line; }

void luaK_nil(FuncState* fs, int from, int n)
{
  if (fs->pc > fs->lasttarget && fs->pc > 0) {
    Instruction* previous = &fs->f->code[fs->pc - 1];
    if (GET_OPCODE(*previous) == OP_LOADNIL) {
      int pfrom = GETARG_A(*previous);
      int pto = GETARG_B(*previous);
      if (pfrom <= from && from <= pto + 1) { // merge into the previous LOADNIL
        if (from + n - 1 > pto)
          SETARG_B(*previous, from + n - 1);
        return;
      }
    }
  }
  luaK_codeABC(fs, OP_LOADNIL, from, from + n - 1, 0);
}

// ---- jumps ------------------------------------------------------------------

int luaK_jump(FuncState* fs)
{
  int jpc = fs->jpc; // pending jumps to here become jumps to the new target
  fs->jpc = NO_JUMP;
  int j = luaK_codeAsBx(fs, OP_JMP, 0, NO_JUMP);
  luaK_concat(fs, &j, jpc);
  return j;
}

int luaK_getlabel(FuncState* fs)
{
  fs->lasttarget = fs->pc;
  return fs->pc;
}

void luaK_patchlist(FuncState* fs, int list, int target)
{
  if (target == fs->pc)
    luaK_patchtohere(fs, list);
  else
    patchlistaux(fs, list, target, NO_REG, target, NO_REG, target);
}

void luaK_patchtohere(FuncState* fs, int list)
{
  luaK_getlabel(fs);
  luaK_concat(fs, &fs->jpc, list);
}

void luaK_concat(FuncState* fs, int* l1, int l2)
{
  if (l2 == NO_JUMP)
    return;
  if (*l1 == NO_JUMP) {
    *l1 = l2;
    return;
  }
  int list = *l1;
  int next;
  while ((next = getjump(fs, list)) != NO_JUMP)
    list = next;
  fixjump(fs, list, l2);
}

// ---- registers and constants ------------------------------------------------

void luaK_checkstack(FuncState* fs, int n)
{
  int newstack = fs->freereg + n;
  if (newstack > fs->f->maxstacksize) {
    if (newstack >= kMaxStack)
      luaX_syntaxerror(fs->ls, "function or expression too complex");
    fs->f->maxstacksize = static_cast<std::uint8_t>(newstack);
  }
}

void luaK_reserveregs(FuncState* fs, int n)
{
  luaK_checkstack(fs, n);
  fs->freereg += n;
}

int luaK_stringK(FuncState* fs, LString* s)
{
  Value o;
  setsvalue(&o, s);
  return addk(fs, &o, &o);
}

int luaK_numberK(FuncState* fs, lua_Number r)
{
  Value o;
  setnvalue(&o, r);
  return addk(fs, &o, &o);
}

// ---- expressions ------------------------------------------------------------

void luaK_setcallreturns(FuncState* fs, expdesc* e, int nresults)
{
  if (e->k != VCALL)
    return;
  SETARG_C(getcode(fs, e), nresults + 1);
  if (nresults == 1) {
    e->k = VNONRELOC;
    e->info = GETARG_A(getcode(fs, e));
  }
}

void luaK_dischargevars(FuncState* fs, expdesc* e)
{
  switch (e->k) {
  case VLOCAL:
    e->k = VNONRELOC;
    break;
  case VUPVAL:
    e->info = luaK_codeABC(fs, OP_GETUPVAL, 0, e->info, 0);
    e->k = VRELOCABLE;
    break;
  case VGLOBAL:
    e->info = luaK_codeABx(fs, OP_GETGLOBAL, 0, e->info);
    e->k = VRELOCABLE;
    break;
  case VINDEXED:
    freereg(fs, e->aux);
    freereg(fs, e->info);
    e->info = luaK_codeABC(fs, OP_GETTABLE, 0, e->info, e->aux);
    e->k = VRELOCABLE;
    break;
  case VCALL:
    luaK_setcallreturns(fs, e, 1);
    break;
  default:
    break;
  }
}

void luaK_exp2nextreg(FuncState* fs, expdesc* e)
{
  luaK_dischargevars(fs, e);
  freeexp(fs, e);
  luaK_reserveregs(fs, 1);
  exp2reg(fs, e, fs->freereg - 1);
}

int luaK_exp2anyreg(FuncState* fs, expdesc* e)
{
  luaK_dischargevars(fs, e);
  if (e->k == VNONRELOC) {
    if (!hasjumps(e))
      return e->info;
    if (e->info >= fs->nactvar) { // a temporary: reuse it
      exp2reg(fs, e, e->info);
      return e->info;
    }
  }
  luaK_exp2nextreg(fs, e);
  return e->info;
}

void luaK_exp2val(FuncState* fs, expdesc* e)
{
  if (hasjumps(e))
    luaK_exp2anyreg(fs, e);
  else
    luaK_dischargevars(fs, e);
}

int luaK_exp2RK(FuncState* fs, expdesc* e)
{
  luaK_exp2val(fs, e);
  switch (e->k) {
  case VNIL:
    if (fs->nk + kMaxStack <= MAXARG_C) {
      e->info = nilK(fs);
      e->k = VK;
      return e->info + kMaxStack;
    }
    break;
  case VK:
    if (e->info + kMaxStack <= MAXARG_C)
      return e->info + kMaxStack;
    break;
  default:
    break;
  }
  return luaK_exp2anyreg(fs, e);
}

void luaK_storevar(FuncState* fs, expdesc* var, expdesc* ex)
{
  switch (var->k) {
  case VLOCAL:
    freeexp(fs, ex);
    exp2reg(fs, ex, var->info);
    return;
  case VUPVAL:
    luaK_codeABC(fs, OP_SETUPVAL, luaK_exp2anyreg(fs, ex), var->info, 0);
    break;
  case VGLOBAL:
    luaK_codeABx(fs, OP_SETGLOBAL, luaK_exp2anyreg(fs, ex), var->info);
    break;
  case VINDEXED:
    luaK_codeABC(fs, OP_SETTABLE, var->info, var->aux, luaK_exp2RK(fs, ex));
    break;
  default:
    break;
  }
  freeexp(fs, ex);
}

void luaK_self(FuncState* fs, expdesc* e, expdesc* key)
{
  luaK_exp2anyreg(fs, e);
  freeexp(fs, e);
  int func = fs->freereg;
  luaK_reserveregs(fs, 2);
  luaK_codeABC(fs, OP_SELF, func, e->info, luaK_exp2RK(fs, key));
  freeexp(fs, key);
  e->info = func;
  e->k = VNONRELOC;
}

void luaK_indexed(FuncState* fs, expdesc* t, expdesc* k)
{
  t->aux = luaK_exp2RK(fs, k);
  t->k = VINDEXED;
}

void luaK_goiftrue(FuncState* fs, expdesc* e)
{
  luaK_dischargevars(fs, e);
  int pc;
  switch (e->k) {
  case VK:
  case VTRUE:
    pc = NO_JUMP; // always true: nothing to do
    break;
  case VFALSE:
    pc = luaK_jump(fs);
    break;
  case VJMP:
    invertjump(fs, e);
    pc = e->info;
    break;
  default:
    pc = jumponcond(fs, e, 0);
    break;
  }
  luaK_concat(fs, &e->f, pc);
}

void luaK_goiffalse(FuncState* fs, expdesc* e)
{
  luaK_dischargevars(fs, e);
  int pc;
  switch (e->k) {
  case VNIL:
  case VFALSE:
    pc = NO_JUMP;
    break;
  case VTRUE:
    pc = luaK_jump(fs);
    break;
  case VJMP:
    pc = e->info;
    break;
  default:
    pc = jumponcond(fs, e, 1);
    break;
  }
  luaK_concat(fs, &e->t, pc);
}

void luaK_prefix(FuncState* fs, UnOpr op, expdesc* e)
{
  if (op == OPR_MINUS) {
    luaK_exp2val(fs, e);
    if (e->k == VK && ttisnumber(&fs->f->k[e->info])) {
      e->info = luaK_numberK(fs, -fs->f->k[e->info].n);
    } else {
      luaK_exp2anyreg(fs, e);
      freeexp(fs, e);
      e->info = luaK_codeABC(fs, OP_UNM, 0, e->info, 0);
      e->k = VRELOCABLE;
    }
  } else {
    codenot(fs, e);
  }
}

void luaK_infix(FuncState* fs, BinOpr op, expdesc* v)
{
  switch (op) {
  case OPR_AND:
    luaK_goiftrue(fs, v);
    luaK_patchtohere(fs, v->t);
    v->t = NO_JUMP;
    break;
  case OPR_OR:
    luaK_goiffalse(fs, v);
    luaK_patchtohere(fs, v->f);
    v->f = NO_JUMP;
    break;
  case OPR_CONCAT:
    luaK_exp2nextreg(fs, v); // operands must be consecutive
    break;
  default:
    luaK_exp2RK(fs, v);
    break;
  }
}

void luaK_posfix(FuncState* fs, BinOpr op, expdesc* e1, expdesc* e2)
{
  switch (op) {
  case OPR_AND:
    luaK_dischargevars(fs, e2);
    luaK_concat(fs, &e1->f, e2->f);
    e1->k = e2->k;
    e1->info = e2->info;
    e1->aux = e2->aux;
    e1->t = e2->t;
    break;
  case OPR_OR:
    luaK_dischargevars(fs, e2);
    luaK_concat(fs, &e1->t, e2->t);
    e1->k = e2->k;
    e1->info = e2->info;
    e1->aux = e2->aux;
    e1->f = e2->f;
    break;
  case OPR_CONCAT:
    luaK_exp2val(fs, e2);
    if (e2->k == VRELOCABLE && GET_OPCODE(getcode(fs, e2)) == OP_CONCAT) {
      // Merge a .. (b .. c) into one CONCAT over the consecutive registers.
      freeexp(fs, e1);
      SETARG_B(getcode(fs, e2), e1->info);
      e1->k = e2->k;
      e1->info = e2->info;
    } else {
      luaK_exp2nextreg(fs, e2);
      freeexp(fs, e2);
      freeexp(fs, e1);
      e1->info = luaK_codeABC(fs, OP_CONCAT, 0, e1->info, e2->info);
      e1->k = VRELOCABLE;
    }
    break;
  default: {
    int o1 = luaK_exp2RK(fs, e1);
    int o2 = luaK_exp2RK(fs, e2);
    freeexp(fs, e2);
    freeexp(fs, e1);
    codebinop(fs, e1, op, o1, o2);
    break;
  }
  }
}

} // namespace script
