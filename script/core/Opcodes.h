// Instruction encoding of the register machine.
//
// 32 bits: opcode in bits 0-5, C in 6-14, B in 15-23, A in 24-31; Bx is bits
// 6-23 and sBx is Bx - 131071. An RK operand >= kMaxStack names constant
// (operand - kMaxStack).
#pragma once

#include "script/core/Object.h"

namespace script {

enum OpCode {
  OP_MOVE,
  OP_LOADK,
  OP_LOADBOOL,
  OP_LOADNIL,
  OP_GETUPVAL,
  OP_GETGLOBAL,
  OP_GETTABLE,
  OP_SETGLOBAL,
  OP_SETUPVAL,
  OP_SETTABLE,
  OP_NEWTABLE,
  OP_SELF,
  OP_ADD,
  OP_SUB,
  OP_MUL,
  OP_DIV,
  OP_AND,
  OP_OR,
  OP_SHL,
  OP_SHR,
  OP_POW,
  OP_UNM,
  OP_NOT,
  OP_CONCAT,
  OP_JMP,
  OP_EQ,
  OP_LT,
  OP_LE,
  OP_TEST,
  OP_CALL,
  OP_TAILCALL,
  OP_RETURN,
  OP_FORLOOP,
  OP_TFORLOOP,
  OP_TFORPREP,
  OP_SETLIST,
  OP_SETLISTO,
  OP_CLOSE,
  OP_CLOSURE,
  NUM_OPCODES
};

enum OpMode { iABC, iABx, iAsBx };

constexpr int SIZE_OP = 6;
constexpr int SIZE_C = 9;
constexpr int SIZE_B = 9;
constexpr int SIZE_Bx = SIZE_B + SIZE_C;
constexpr int SIZE_A = 8;
constexpr int POS_C = SIZE_OP;
constexpr int POS_B = POS_C + SIZE_C;
constexpr int POS_Bx = POS_C;
constexpr int POS_A = POS_B + SIZE_B;
constexpr int MAXARG_A = (1 << SIZE_A) - 1;
constexpr int MAXARG_B = (1 << SIZE_B) - 1;
constexpr int MAXARG_C = (1 << SIZE_C) - 1;
constexpr int MAXARG_Bx = (1 << SIZE_Bx) - 1;
constexpr int MAXARG_sBx = MAXARG_Bx >> 1;
constexpr int NO_REG = MAXARG_A;

constexpr int kMaxStack = 250;            // registers per function
constexpr int kFieldsPerFlush = 32;       // SETLIST batch
constexpr int kMaxRK = MAXARG_B - kMaxStack; // constants usable as RK operands: 262

inline OpCode GET_OPCODE(Instruction i) { return static_cast<OpCode>(i & 0x3F); }
inline int GETARG_A(Instruction i) { return static_cast<int>(i >> POS_A); }
inline int GETARG_B(Instruction i) { return static_cast<int>((i >> POS_B) & MAXARG_B); }
inline int GETARG_C(Instruction i) { return static_cast<int>((i >> POS_C) & MAXARG_C); }
inline int GETARG_Bx(Instruction i) { return static_cast<int>((i >> POS_Bx) & MAXARG_Bx); }
inline int GETARG_sBx(Instruction i) { return GETARG_Bx(i) - MAXARG_sBx; }

inline void SET_OPCODE(Instruction& i, int o) { i = (i & ~Instruction(0x3F)) | Instruction(o); }
inline void SETARG_A(Instruction& i, int v) { i = (i & ~(Instruction(MAXARG_A) << POS_A)) | (Instruction(v) << POS_A); }
inline void SETARG_B(Instruction& i, int v) { i = (i & ~(Instruction(MAXARG_B) << POS_B)) | (Instruction(v) << POS_B); }
inline void SETARG_C(Instruction& i, int v) { i = (i & ~(Instruction(MAXARG_C) << POS_C)) | (Instruction(v) << POS_C); }
inline void SETARG_Bx(Instruction& i, int v) { i = (i & ~(Instruction(MAXARG_Bx) << POS_Bx)) | (Instruction(v) << POS_Bx); }
inline void SETARG_sBx(Instruction& i, int v) { SETARG_Bx(i, v + MAXARG_sBx); }

inline Instruction CREATE_ABC(OpCode o, int a, int b, int c)
{
  return Instruction(o) | (Instruction(a) << POS_A) | (Instruction(b) << POS_B) | (Instruction(c) << POS_C);
}
inline Instruction CREATE_ABx(OpCode o, int a, int bc)
{
  return Instruction(o) | (Instruction(a) << POS_A) | (Instruction(bc) << POS_Bx);
}

// Operand-mode flags, used by the byte-code checker.
enum OpModeMask {
  OpModeBreg = 2,   // B is a register
  OpModeBrk,        // B is a register or constant
  OpModeCrk,        // C is a register or constant
  OpModesetA,       // instruction sets register A
  OpModeK,          // Bx is a constant
  OpModeT           // next instruction is a jump
};
extern const std::uint8_t luaP_opmodes[NUM_OPCODES];
extern const char* const luaP_opnames[NUM_OPCODES];

inline OpMode getOpMode(OpCode m) { return static_cast<OpMode>(luaP_opmodes[m] & 3); }
inline bool testOpMode(OpCode m, int b) { return (luaP_opmodes[m] & (1 << b)) != 0; }

} // namespace script
