local t = {
  string.format("%5.2f|%-8s|%08.3e|%+d|% i|%#o|%#x|%X|%u|%c|%g|%G|%E", 3.14159, "ab", 12345.678, 5, 7, 8, 255, 255, -1, 65, 1e20, 1e-10, 2.5),
  string.format("%q", "line\nquote\"\0zero\\"),
  string.format("%Q|%Q", "tab\tbell\7\200", towstring("w\"\\")),
  string.format("%B %B %5B", true, nil, false),
  string.format("%bF%bb%bd%bf%bw%bz", 1.5, 300, -2, 0.1, 70000, 9),
  string.format("%s %10.3s|%-5s|", string.rep("long", 30), "abcdef", 1),
  string.format("%%|%d|%i", -3.9, 2^40),
}
local ok, e = pcall(string.format, "%123d", 1)
local ok2, e2 = pcall(string.format, "%1$d", 1)
local ok3, e3 = pcall(string.format, "%y", 1)
return table.concat(t, "\n"), e, e2, e3
