local s = "key = value; other=42 (nested (parens)) %done"
local a, b, k, v = string.find(s, "(%w+)%s*=%s*(%w+)")
local n = 0
for w in string.gfind(s, "%a+") do n = n + 1 end
local r, c = string.gsub(s, "(%w+)=(%w+)", "%2=%1")
local bal = string.find(s, "%b()")
local f = string.find("THE (quick) fox", "%f[%a]%a+", 5)
local pos = {string.find("hello", "()ll()")}
local g = string.gsub("abc", "%w", function(x) return string.upper(x) .. "," end, 2)
local anch = string.find("aaa", "^a-$")
local set = string.gsub("a1-b2_c3", "[^%a%-]", "")
local plain = string.find("a.b", ".", 1, true)
local vars = {name = "x", age = 3}
local tab = string.gsub("$name is $age", "%$(%w+)", function(k) return tostring(vars[k]) end)
local ok, err = pcall(string.find, "x", "(%")
local ok2, err2 = pcall(string.gsub, "x", "[a", "")
return a, b, k, v, n, r, c, bal, f, pos[1], g, anch, set, plain, tab, ok, err, ok2, err2
