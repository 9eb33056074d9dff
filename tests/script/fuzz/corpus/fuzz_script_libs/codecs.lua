local a = string.lualex("a\\tb\\x41\\x263A\\65x\\999\\q\\x", 0)
local b = string.lualex("a\\tb\\x41\\x263A\\65x\\999\\q\\x", 1)
local w = towstring("wide \233 text")
local u = L"units" .. 1 .. L"\x263A"
local n = tonumber("  0x1F  "), tonumber("ff", 16), tonumber(L"12.5"), tonumber("z", 36), tonumber("1e400")
local t = tostring(w) .. tostring(1 / 3) .. tostring(-0)
local ok, e = pcall(string.len, towstring("a"))
local up, low = string.upper("mIxEd\200"), string.lower("MiXeD\200")
local bytes = {string.byte("ABC", -1), string.char(0, 65, 255)}
return a, b, w, u, n, t, e, up, low, bytes[1], bytes[2], string.sub("hello", -3, -2), string.rep("ab", 3)
