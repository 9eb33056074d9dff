-- Closure creation and calls through upvalues.
local function counter(start)
  local n = start
  return function(d) n = n + d; return n end
end
local total = 0
for i = 1, 400000 do
  local c = counter(i)
  c(1)
  total = total + c(2)
end
local function compose(f, g) return function(x) return f(g(x)) end end
local inc = function(x) return x + 1 end
local dbl = function(x) return x * 2 end
local h = compose(inc, compose(dbl, inc))
for i = 1, 2000000 do total = total + h(i) end
print(total)
