/*
 * Takes compiled chunks through the whole script machine: source is compiled, dumped to bytes,
 * loaded again and run. Compile and DumpTop produce the bytes, and LoadAndRun turns a chunk into
 * its rendered result or an "ERR:" text. A chunk's result is compared with Eval of the same
 * source, so a reloaded function must behave like the original. Other tests edit the bytes, or the
 * ChunkProto read from them, and expect the load to fail with a message. The tests share one stack
 * in a state, so the helpers pop what they push.
 */
#include <string>

#include "script/LibraryFixture.h"
#include "script/dump/ChunkFormat.h"

namespace {

using Chunks = LibraryTest;

// A function that runs most of the machine: arithmetic, bit operators,
// comparisons, tables with size hints, closures and upvalues, loops with
// break and continue, varargs, method calls, concatenation and wide strings.
const char* const kWorkout = R"(
local function f(a, b, ...)
  local t = {&4 &8; a, b, x = a * b, [5 + 5] = "ten"}
  local s = 0
  for i = 1, 10 do
    if i == 3 then continue end
    if i > 8 then break end
    s = s + i
  end
  for k, v in ipairs(t) do s = s + v end
  local j = 0
  while true do
    j = j + 1
    if j >= 4 then break end
  end
  local obj = {v = 5}
  function obj:get(d) return self.v + d end
  local up = 0
  local function bump() up = up + 1; return up end
  bump(); bump()
  local bits = (a & 12) + (a | 3) + (b << 2) + (b >> 1) + (a ^ b)
  local n = arg and arg.n or 0
  local w = L"wide"
  return s, t.x, t[10], j, obj:get(1), up, bits, n, -a, not b, a / b, a - b,
         a .. "-" .. b, a < b, a <= b, a == b, type(w), t[1] ~= nil
end
local r = {f(6, 3, "extra")}
local parts = {}
for i = 1, table.getn(r) do parts[i] = tostring(r[i]) end
return table.concat(parts, ",")
)";

// Dumps the function on the top (and pops it); returns the chunk bytes.
std::string DumpTop(lua_State* L) {
  // The writer callback is a captureless lambda, as a C function pointer requires, so the string
  // reaches it through `ud`.
  std::string out;
  lua_dump(
      L,
      [](lua_State*, const void* p, size_t size, void* ud) {
        static_cast<std::string*>(ud)->append(static_cast<const char*>(p), size);
        return 0;
      },
      &out);
  // lua_dump leaves the function on the stack.
  lua_pop(L, 1);
  return out;
}

// Compiles `source` and returns the chunk bytes of its main function.
std::string Compile(lua_State* L, const std::string& source) {
  EXPECT_EQ(luaL_loadbuffer(L, source.data(), source.size(), "=src"), 0) << lua_tostring(L, -1);
  return DumpTop(L);
}

// Loads a chunk under the name "=chunk" and runs it; the result or "ERR:" and
// the message.
std::string LoadAndRun(LibraryTest& t, const std::string& chunk) {
  lua_State* L = t.L;
  int status = luaL_loadbuffer(L, chunk.data(), chunk.size(), "=chunk");
  // One result is asked for, so success and failure both leave a single value on the stack, and
  // one pop below restores it.
  if (status == 0) status = lua_pcall(L, 0, 1, 0);
  std::string out = status ? std::string("ERR:") + lua_tostring(L, -1) : t.Render(-1);
  lua_pop(L, 1);
  return out;
}

// Takes the chunk by value, so the caller's bytes stay intact. `at` plus the number of bytes must
// stay within the chunk.
std::string WithBytes(std::string chunk, size_t at, std::initializer_list<int> bytes) {
  for (int b : bytes) chunk[at++] = static_cast<char>(b);
  return chunk;
}

TEST_F(Chunks, HeaderBytes) {
  const std::string chunk = Compile(L, "return 1");
  EXPECT_EQ(chunk.substr(0, 22), Bytes({0x1B, 0x4C, 0x75, 0x61, 0x50, 0x01, 0x04, 0x04, 0x04, 0x06, 0x08,
                                        0x09, 0x09, 0x08, 0xB6, 0x09, 0x93, 0x68, 0xE7, 0xF5, 0x7D, 0x41}));
}

TEST_F(Chunks, WideConstantsAreWrittenAsUnits) {
  const std::string chunk = Compile(L, "return L\"AB\"");
  // Type 9, then the count 3 for two units and the terminator, then the units with the low byte
  // first.
  EXPECT_NE(chunk.find(Bytes({9, 3, 0, 0, 0, 'A', 0, 'B', 0, 0, 0})), std::string::npos);
  EXPECT_EQ(LoadAndRun(*this, chunk), "W(AB)");
}

TEST_F(Chunks, DumpLoadDumpIsTheIdentityAndBehavesTheSame) {
  const std::string expected = Eval(kWorkout);
  // rfind at position 0 tests for the prefix alone. Without this check, a script that fails the
  // same way both times would pass.
  ASSERT_EQ(expected.rfind("ERR:", 0), std::string::npos) << expected;
  const std::string chunk = Compile(L, kWorkout);
  EXPECT_EQ(LoadAndRun(*this, chunk), expected);

  ASSERT_EQ(luaL_loadbuffer(L, chunk.data(), chunk.size(), "=chunk"), 0);
  const std::string again = DumpTop(L);
  // Equal bytes also mean that the function kept its source name "=src" from the chunk and did not
  // take "=chunk" from this load.
  EXPECT_EQ(again, chunk);
  EXPECT_EQ(Compile(L, kWorkout), chunk);  // compiling is deterministic
}

TEST_F(Chunks, BigEndianChunksLoad) {
  const std::string chunk = Compile(L, kWorkout);
  script::ChunkProto proto;
  ASSERT_EQ(script::ReadChunk(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size(), "c", "=c", proto),
            "");
  std::string big;
  script::WriteChunk(
      proto, [&](const void* p, size_t n) { big.append(static_cast<const char*>(p), n); }, true);
  // Byte 5 is the byte-order mark: 1 in the chunks Compile makes, 0 here.
  EXPECT_EQ(big[5], 0);
  EXPECT_EQ(LoadAndRun(*this, big), Eval(kWorkout));
}

TEST_F(Chunks, MalformedChunksFailCleanly) {
  const std::string chunk = Compile(L, kWorkout);
  // Byte 4 holds the version, its high digit the major number and its low digit the minor one.
  EXPECT_EQ(LoadAndRun(*this, WithBytes(chunk, 4, {0x51})),
            "ERR:chunk too new: read version 5.1; expected at most 5.0");
  EXPECT_EQ(LoadAndRun(*this, chunk.substr(0, chunk.size() - 10)), "ERR:unexpected end of file in chunk");
  EXPECT_EQ(LoadAndRun(*this, chunk.substr(0, 3)), "ERR:bad signature in chunk");

  script::ChunkProto proto;
  script::ReadChunk(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size(), "c", "=c", proto);
  // This damages the nested function f, not the main one, so the checker has to descend into
  // nested functions to refuse the chunk.
  proto.protos.at(0).code.at(0) = 0xFFFFFFFFu;  // no such opcode, operands out of range
  std::string bad;
  script::WriteChunk(proto, [&](const void* p, size_t n) { bad.append(static_cast<const char*>(p), n); });
  EXPECT_EQ(LoadAndRun(*this, bad), "ERR:bad code in chunk");

  // Every byte flipped in turn: each load fails or runs, never crashes.
  for (size_t i = 22; i < chunk.size(); i += 7) {
    // Starts from a fresh copy, so a single byte differs in each round. The index runs 22, 29, 36
    // and so on, which leaves the 22-byte header valid and lets the load get past it.
    std::string mutated = chunk;
    // Exclusive or with a nonzero value is sure to change the byte.
    mutated[i] = static_cast<char>(mutated[i] ^ 0x5A);
    LoadAndRun(*this, mutated);
  }
  // Whatever the mutated chunks did, LoadAndRun must have left the stack balanced.
  EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(Chunks, StringDumpNeedsALuaFunctionWithoutUpvalues) {
  // print is a C function and has no byte code to dump.
  EXPECT_EQ(Eval("return pcall(string.dump, print)"), "false|unable to dump given function");
  EXPECT_EQ(Eval("local u = 1; return pcall(string.dump, function() return u end)"),
            "false|unable to dump given function");
  // Position 1 is the escape byte 0x1B, so characters 2 to 4 are the readable part of the
  // signature.
  EXPECT_EQ(Eval("return string.sub(string.dump(function() end), 2, 4)"), "Lua");
}

}  // namespace
