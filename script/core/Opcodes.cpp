// Opcode names and operand modes.
#include "script/core/Opcodes.h"

namespace script {

const char* const luaP_opnames[NUM_OPCODES] = {
  "MOVE", "LOADK", "LOADBOOL", "LOADNIL", "GETUPVAL", "GETGLOBAL", "GETTABLE", "SETGLOBAL",
  "SETUPVAL", "SETTABLE", "NEWTABLE", "SELF", "ADD", "SUB", "MUL", "DIV", "AND", "OR", "SHL",
  "SHR", "POW", "UNM", "NOT", "CONCAT", "JMP", "EQ", "LT", "LE", "TEST", "CALL", "TAILCALL",
  "RETURN", "FORLOOP", "TFORLOOP", "TFORPREP", "SETLIST", "SETLISTO", "CLOSE", "CLOSURE"};

namespace {
constexpr std::uint8_t mode(bool t, bool k, bool setA, bool crk, bool brk, bool breg, OpMode m)
{
  return static_cast<std::uint8_t>((t << OpModeT) | (k << OpModeK) | (setA << OpModesetA) | (crk << OpModeCrk) |
                                   (brk << OpModeBrk) | (breg << OpModeBreg) | m);
}
constexpr std::uint8_t kArith = mode(0, 0, 1, 1, 1, 0, iABC);
} // namespace

const std::uint8_t luaP_opmodes[NUM_OPCODES] = {
  //   T  K  A  Crk Brk Breg
  mode(0, 0, 1, 0, 0, 1, iABC),  // MOVE
  mode(0, 1, 1, 0, 0, 0, iABx),  // LOADK
  mode(0, 0, 1, 0, 0, 0, iABC),  // LOADBOOL
  mode(0, 0, 1, 0, 0, 1, iABC),  // LOADNIL
  mode(0, 0, 1, 0, 0, 0, iABC),  // GETUPVAL
  mode(0, 1, 1, 0, 0, 0, iABx),  // GETGLOBAL
  mode(0, 0, 1, 1, 0, 1, iABC),  // GETTABLE
  mode(0, 1, 0, 0, 0, 0, iABx),  // SETGLOBAL
  mode(0, 0, 0, 0, 0, 0, iABC),  // SETUPVAL
  mode(0, 0, 0, 1, 1, 0, iABC),  // SETTABLE
  mode(0, 0, 1, 0, 0, 0, iABC),  // NEWTABLE
  mode(0, 0, 1, 1, 0, 1, iABC),  // SELF
  kArith, kArith, kArith, kArith, // ADD SUB MUL DIV
  kArith, kArith, kArith, kArith, // AND OR SHL SHR
  kArith,                         // POW
  mode(0, 0, 1, 0, 0, 1, iABC),  // UNM
  mode(0, 0, 1, 0, 0, 1, iABC),  // NOT
  mode(0, 0, 1, 0, 0, 1, iABC),  // CONCAT
  mode(0, 0, 0, 0, 0, 0, iAsBx), // JMP
  mode(1, 0, 0, 1, 1, 0, iABC),  // EQ
  mode(1, 0, 0, 1, 1, 0, iABC),  // LT
  mode(1, 0, 0, 1, 1, 0, iABC),  // LE
  mode(1, 0, 1, 0, 0, 1, iABC),  // TEST
  mode(0, 0, 1, 0, 0, 0, iABC),  // CALL
  mode(0, 0, 1, 0, 0, 0, iABC),  // TAILCALL
  mode(0, 0, 0, 0, 0, 0, iABC),  // RETURN
  mode(0, 0, 0, 0, 0, 0, iAsBx), // FORLOOP
  mode(1, 0, 0, 0, 0, 0, iABC),  // TFORLOOP
  mode(0, 0, 0, 0, 0, 0, iAsBx), // TFORPREP
  mode(0, 0, 0, 0, 0, 0, iABx),  // SETLIST
  mode(0, 0, 0, 0, 0, 0, iABx),  // SETLISTO
  mode(0, 0, 0, 0, 0, 0, iABC),  // CLOSE
  mode(0, 0, 1, 0, 0, 0, iABx),  // CLOSURE
};

} // namespace script
