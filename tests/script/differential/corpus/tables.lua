-- Tables and the table library.
local function show(t)
  local parts = {}
  for i = 1, table.getn(t) do parts[i] = tostring(t[i]) end
  return "{" .. table.concat(parts, ",") .. "}"
end

local t = {"a", "b"}
table.insert(t, 1, "x")
print(show(t), table.getn(t))
table.insert(t, "y")
print(show(t))
table.insert(t, 3, "m")
print(show(t))
print(table.remove(t), show(t))
print(table.remove(t, 1), show(t))
print(table.remove({}))
print(table.concat({1, 2, 3}, ", "))
print(table.concat({"a", "b", "c"}, "-", 2, 3))
print(table.concat({}, "x"), table.concat({"solo"}))

local order = {}
table.foreachi({"p", "q", "r"}, function(i, v) order[i] = v .. i end)
print(show(order))
print(table.foreachi({5, 6, 7}, function(i, v) if v == 6 then return i * 100 end end))

local sum = 0
table.foreach({a = 1, b = 2, c = 3}, function(k, v) sum = sum + v end)
print(sum)

local nums = {5, 3, 9, 1, 7, 2, 8, 6, 4, 10, 15, 12, 11, 14, 13}
table.sort(nums)
print(show(nums))
table.sort(nums, function(a, b) return a > b end)
print(show(nums))
local words = {"pear", "apple", "fig", "banana", "kiwi", "cherry"}
table.sort(words)
print(show(words))
table.sort(words, function(a, b) return string.len(a) < string.len(b) or (string.len(a) == string.len(b) and a < b) end)
print(show(words))
print(pcall(table.sort, {3, 1, "x"}))

local big = {}
for i = 1, 500 do big[i] = (i * 37) - (i * 37 / 500 - (i * 37 / 500 - 0)) * 0 end
table.sort(big, function(a, b) return a > b end)
print(big[1], big[250], big[500])

local keys = {}
for k in pairs({alpha = 1, beta = 2, gamma = 3, delta = 4}) do table.insert(keys, k) end
table.sort(keys)
print(show(keys))
local seen = 0
for i, v in ipairs({10, 20, 30}) do seen = seen + v end
print(seen)
print(unpack({1, 2, 3}))
print(next({}), rawget({x = 1}, "x"), rawequal(t, t), rawequal({}, {}))
local r = {}
rawset(r, "k", "v")
print(r.k)

local nested = {a = {b = {c = "deep"}}}
print(nested.a.b.c, nested["a"]["b"].c)
local grid = {}
for i = 1, 3 do
  grid[i] = {}
  for j = 1, 3 do grid[i][j] = i * 10 + j end
end
print(grid[2][3], grid[3][1], table.getn(grid), table.getn(grid[1]))
