/*
 * Checks the reader and writer of compiled chunks without a script state, by turning a hand-built
 * function tree into bytes and back. Sample supplies the tree, Write collects the writer's output
 * in a string, and Read returns the reader's error text, which is empty on success. The tests
 * compare exact bytes in both byte orders, then damage good bytes at known offsets and expect a
 * particular message. Those offsets follow the layout, a 22-byte header and then the main
 * function, so a layout change means recomputing them.
 */
#include <gtest/gtest.h>

#include <string>

#include "script/dump/ChunkFormat.h"

using script::ChunkProto;

namespace {

std::string Write(const ChunkProto& p) {
  std::string out;
  script::WriteChunk(
      p, [&](const void* data, size_t size) { out.append(static_cast<const char*>(data), size); });
  return out;
}

// "t.lua" is the name that the error texts quote.
std::string Read(const std::string& bytes, ChunkProto& out) {
  return script::ReadChunk(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), "t.lua", "=?", out);
}

// A main function with a nested one and one constant of every kind.
ChunkProto Sample() {
  ChunkProto main;
  main.source = "@t.lua";
  main.isVararg = 1;
  main.maxStack = 2;
  main.code = {0x00000001u, 0x0000801Bu};
  main.lines = {1, 1};
  main.locals = {{"x", 0, 2}};
  // `nil` gets no type below, so it relies on the default type of a ChunkConstant.
  script::ChunkConstant n, s, w, nil;
  n.type = script::kChunkConstNumber;
  n.number = 1.5;
  s.type = script::kChunkConstString;
  // The explicit length 3 keeps the embedded zero; a plain literal would end at "a".
  s.text = std::string("a\0b", 3);
  w.type = script::kChunkConstWide;
  w.wide = u"A\u263A";
  main.constants = {nil, n, s, w};
  ChunkProto inner;
  // The same source as the parent's is left out of the bytes, which RoundTripIsTheIdentity relies
  // on.
  inner.source = main.source;
  inner.lineDefined = 3;
  inner.upvalueCount = 1;
  inner.upvalueNames = {"up"};
  inner.maxStack = 2;
  inner.code = {0x0000001Bu};
  main.protos = {inner};
  return main;
}

std::string Hex(const std::string& s) {
  std::string out;
  // Room for two digits, the space and the terminator.
  char buf[4];
  // Going through unsigned char keeps bytes from 0x80 up at two digits; a negative char would
  // print as FFFFFFB6.
  for (unsigned char c : s) {
    std::snprintf(buf, sizeof buf, "%02X ", c);
    out += buf;
  }
  // Drops the space after the last byte; pop_back on an empty string is undefined.
  if (!out.empty()) out.pop_back();
  return out;
}

TEST(ChunkFormat, HeaderAndWideConstantBytes) {
  const std::string bytes = Write(Sample());
  EXPECT_EQ(Hex(bytes.substr(0, 22)), "1B 4C 75 61 50 01 04 04 04 06 08 09 09 08 B6 09 93 68 E7 F5 7D 41");
  // type 9, count 3 (two units and the terminator), units little-endian
  EXPECT_NE(bytes.find(std::string("\x09\x03\x00\x00\x00\x41\x00\x3A\x26\x00\x00", 11)), std::string::npos);
}

TEST(ChunkFormat, RoundTripIsTheIdentity) {
  const std::string first = Write(Sample());
  ChunkProto back;
  ASSERT_EQ(Read(first, back), "");
  EXPECT_EQ(back.protos.at(0).source, "@t.lua");  // absent in the bytes, taken from the parent
  EXPECT_EQ(back.constants.at(2).text, std::string("a\0b", 3));
  EXPECT_EQ(back.constants.at(3).wide, u"A\u263A");
  // Comparing the bytes again also covers the fields that are not checked one by one.
  EXPECT_EQ(Write(back), first);
}

TEST(ChunkFormat, BigEndianChunksAreSwapped) {
  std::string be;
  script::WriteChunk(
      Sample(), [&](const void* data, size_t size) { be.append(static_cast<const char*>(data), size); },
      true);
  EXPECT_EQ(Hex(be.substr(4, 2)), "50 00");
  // The eight bytes of the header's test number come out reversed.
  EXPECT_EQ(Hex(be.substr(14, 8)), "41 7D F5 E7 68 93 09 B6");
  // the wide constant: count 3, then the units high byte first
  EXPECT_NE(be.find(std::string("\x09\x00\x00\x00\x03\x00\x41\x26\x3A\x00\x00", 11)), std::string::npos);
  ChunkProto back;
  ASSERT_EQ(Read(be, back), "");
  EXPECT_EQ(back.constants.at(3).wide, u"A\u263A");
  EXPECT_EQ(back.code, Sample().code);
  EXPECT_EQ(back.protos.at(0).upvalueNames, Sample().protos.at(0).upvalueNames);
  // Reading undoes the swap, so a chunk from either byte order is written back to the same bytes.
  EXPECT_EQ(Write(back), Write(Sample()));
}

TEST(ChunkFormat, BadChunksAreErrors) {
  const std::string good = Write(Sample());
  struct Case {
    std::string bytes;
    std::string error;
  };
  auto patch = [&](size_t at, char c) {
    std::string b = good;
    b[at] = c;
    return b;
  };
  // Offset 4 is the version, 10 the size of operand A, and 20 lies in the test number. Cutting at
  // 30 ends inside the source name, whose text starts at 26, after the header and a 4-byte length.
  const Case cases[] = {
      {"\x1bLub", "bad signature in t.lua"},
      {patch(4, 0x51), "t.lua too new: read version 5.1; expected at most 5.0"},
      {patch(4, 0x40), "t.lua too old: read version 4.0; expected at least 5.0"},
      {patch(10, 7), "virtual machine mismatch in t.lua: size of A is 8 but read 7"},
      {patch(20, 0x7E), "unknown number format in t.lua"},
      {good.substr(0, good.size() - 3), "unexpected end of file in t.lua"},
      {good.substr(0, 30), "unexpected end of file in t.lua"},
  };
  for (const Case& c : cases) {
    ChunkProto out;
    EXPECT_EQ(Read(c.bytes, out), c.error);
  }
}

TEST(ChunkFormat, ForgedCountsAndTypesAreRejectedWithoutAllocating) {
  ChunkProto p;
  p.source = "=s";
  const std::string base = Write(p);
  // Offsets inside a function with the 3-byte source "=s".
  const size_t lines = 22 + 4 + 3 + 4 + 4;
  // Overwrites a 4-byte little-endian count in a copy of the base chunk. The line count is at 22 +
  // 4 + 3 + 4 + 4 = 37; the counts of locals, upvalue names and constants follow at 4-byte steps,
  // since the lists are empty.
  auto withInt = [&](size_t at, uint32_t v) {
    std::string b = base;
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
    return b;
  };
  ChunkProto out;
  // A huge count must fail against the few bytes that remain, while 0xFFFFFFFF is negative as an
  // int and gets its own message.
  EXPECT_EQ(Read(withInt(lines, 0x7FFFFFFF), out), "unexpected end of file in t.lua");
  EXPECT_EQ(Read(withInt(lines, 0xFFFFFFFF), out), "bad integer in t.lua");
  EXPECT_EQ(Read(withInt(lines + 8, 2), out), "bad nupvalues in t.lua: read 2; expected 0");

  std::string badType = withInt(lines + 12, 1);
  // Type byte 7 goes right after the constant count, which was just set to 1.
  badType.insert(lines + 16, 1, '\x07');
  EXPECT_EQ(Read(badType, out), "bad constant type (7) in t.lua");
}

TEST(ChunkFormat, DisplayNames) {
  EXPECT_EQ(script::ChunkDisplayName("@scripts/a.lua"), "scripts/a.lua");
  EXPECT_EQ(script::ChunkDisplayName("=stdin"), "stdin");
  EXPECT_EQ(script::ChunkDisplayName("\x1bLua"), "binary string");
}

}  // namespace
