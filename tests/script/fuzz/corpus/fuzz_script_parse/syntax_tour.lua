-- One of most constructs, for the fuzzer to mutate.
local a, b = 1, "two"
local t = {a, b; k = 3, [4] = {}, f = function(...) return arg end}
function t:m(x) return self.k + x end
local function rec(n) if n > 0 then return rec(n - 1) end return n end
for i = 10, 1, -2 do a = a + i end
for k, v in pairs(t) do b = b .. tostring(k) end
while a < 100 do a = a * 2 if a == 64 then break end end
repeat a = a - 1 until a <= 0
local s = [[long
string]] .. 'q\'uote' .. "esc\n\t\\"
return t:m(1), -a, not b, #s ~= nil, a <= b, (a or b) and nil
