local p = string.pack("<bBhHiIlLcfdn", 200, true, -2, 65535, -1, 4000000000, 7, 8, -1, 0.5, 1.25, 2)
local q = string.pack(">hHiI", 258, 258, 16909060, 16909060)
local w = string.pack("wz wp wP wa wA", towstring("hi"), towstring("ab"), towstring("c"), towstring("dd"), towstring("e"))
local s = string.pack("z p P a A @4:32 b @ @2 b @", "zero", "p", "PP", "aaa", "AAA", 65, 1)
local r = {string.unpack(p, "<bBhHiIlLcfdn")}
local r2 = {string.unpack(q, ">hHiI")}
local r3 = {string.unpack(w, "wz wp wP wa wA1")}
local r4 = {string.unpack(s, "z p P a A3", 1)}
local cut = {string.unpack("\1\2", "bbb")}
local ok, e = pcall(string.pack, "x")
local ok2, e2 = pcall(string.pack, "B", 1)
return string.len(p), string.len(q), string.len(w), string.len(s), r[1], r2[2], r3[1], r4[3], cut[1], e, e2, string.unpack(p, "H", 3)
