-- Coroutines.
local co = coroutine.create(function(a, b)
  print("start", a, b)
  local c = coroutine.yield(a + b)
  print("got", c)
  local d, e = coroutine.yield(c * 2)
  print("got", d, e)
  return "done", d + e
end)
print(coroutine.status(co))
print(coroutine.resume(co, 1, 2))
print(coroutine.status(co))
print(coroutine.resume(co, 10))
print(coroutine.resume(co, 3, 4))
print(coroutine.status(co))
print(coroutine.resume(co))

local gen = coroutine.wrap(function()
  for i = 1, 3 do coroutine.yield(i) end
  return "last"
end)
print(gen(), gen(), gen(), gen())

local function producer()
  return coroutine.create(function()
    for _, w in ipairs({"a", "b", "c"}) do coroutine.yield(w) end
  end)
end
local p = producer()
local out = {}
while true do
  local ok, v = coroutine.resume(p)
  if not v then break end
  table.insert(out, v)
end
print(table.concat(out), coroutine.status(p))

local failing = coroutine.create(function() error("oops", 0) end)
print(coroutine.resume(failing))
print(coroutine.status(failing))
local failing2 = coroutine.create(function() local x = nil; return x.field end)
local ok, msg = coroutine.resume(failing2)
print(ok, string.gsub(msg, "^.-:%d+: ", ""))
print(pcall(coroutine.create, print))

local nested = coroutine.wrap(function()
  local inner = coroutine.wrap(function() coroutine.yield("in1"); coroutine.yield("in2") end)
  coroutine.yield(inner())
  coroutine.yield(inner())
  coroutine.yield("outer")
end)
print(nested(), nested(), nested())
