-- Coroutine switches: a generator resumed many times.
local function gen(n)
  return coroutine.wrap(function()
    for i = 1, n do coroutine.yield(i) end
    return nil
  end)
end
local total = 0
for round = 1, 40 do
  local g = gen(50000)
  local v = g()
  while v do total = total + v; v = g() end
end
local co = coroutine.create(function(a)
  while true do a = coroutine.yield(a * 2) end
end)
for i = 1, 1000000 do
  local ok, v = coroutine.resume(co, i)
  total = total + v
end
print(total)
