-- Values, arithmetic, comparisons, control flow and coercions.
print(1, 1.5, -0.25, 1e15, 1e16, 2 / 3, 10 / 4, 7 - 10, 3 * -2)
print(1 == 1.0, "a" < "b", "abc" < "abd", "Z" < "a", 2 <= 2, not nil, not 0)
print("10" + 5, 3 .. 4, "2" * "3", 10 - "4")
print(nil == false, 1 == "1", tostring(nil), tostring(true), tostring(12.5))
print(type(1), type("x"), type({}), type(print), type(nil), type(true))
print(tonumber("  12  "), tonumber("1e2"), tonumber("abc"), tonumber("z", 36), tonumber("777", 8))
print(tonumber("ff", 16), tonumber("11", 2), tonumber(""), tonumber("8", 8))

local x = 0
for i = 10, 1, -3 do x = x + i end
print(x)
for i = 1, 0 do print("never") end
for i = 1, 3 do
  local j = i
  while j > 0 do
    j = j - 1
    if j == 1 then break end
  end
  print(i, j)
end
local n = 0
repeat n = n + 2 until n > 7
print(n)

local a, b, c = 1, 2
print(a, b, c)
a, b = b, a
print(a, b)
local function multi() return 1, 2, 3 end
local t = {multi(), multi()}
print(t[1], t[2], t[3], t[4], table.getn(t))
print((multi()))
print(multi(), "end")

local s = 0
for i = 1, 100 do
  if i / 2 == 25 then s = s + 1000
  elseif i > 90 then s = s + 1
  else s = s + 0 end
end
print(s)
print(1 and 2, nil and 1, false or "x", nil or false, 1 or error("no"))
