-- Closures, upvalues, recursion and environments.
local function counter()
  local n = 0
  return function() n = n + 1; return n end, function() return n end
end
local inc, get = counter()
inc(); inc()
local inc2 = counter()
inc2()
print(get(), inc(), inc2())

local function fact(n) if n <= 1 then return 1 end return n * fact(n - 1) end
print(fact(10), fact(20))
local function ack(m, n)
  if m == 0 then return n + 1 end
  if n == 0 then return ack(m - 1, 1) end
  return ack(m - 1, ack(m, n - 1))
end
print(ack(2, 3))

local function tail(n, acc) if n == 0 then return acc end return tail(n - 1, acc + n) end
print(tail(100000, 0))

local adders = {}
for i = 1, 3 do
  local k = i
  adders[i] = function(x) return x + k end
end
print(adders[1](10), adders[2](10), adders[3](10))

local function outer()
  local x = 1
  local function mid()
    local function inner() x = x * 2; return x end
    return inner
  end
  return mid(), function() return x end
end
local dbl, peek = outer()
dbl(); dbl()
print(peek())

local function apply(f, a, b) return f(a, b) end
print(apply(function(a, b) return a .. b end, "x", "y"), apply(math_missing or function(a) return a end, 7))

local env = {print = print, tostring = tostring}
local f = loadstring("y = 5; return y * 2")
setfenv(f, env)
print(f(), env.y, y)
print(getfenv(f) == env, getfenv(print) == getfenv(1))

local chunk = loadstring("local a, b = 3, 4; return a * b")
print(chunk())
print(loadstring("return +"))
print(loadstring("x ="))
