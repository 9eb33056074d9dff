-- Metatables and tag methods.
local Vec = {}
Vec.__index = Vec
function Vec.new(x, y) return setmetatable({x = x, y = y}, Vec) end
Vec.__add = function(a, b) return Vec.new(a.x + b.x, a.y + b.y) end
Vec.__sub = function(a, b) return Vec.new(a.x - b.x, a.y - b.y) end
Vec.__mul = function(a, k) return Vec.new(a.x * k, a.y * k) end
Vec.__unm = function(a) return Vec.new(-a.x, -a.y) end
Vec.__eq = function(a, b) return a.x == b.x and a.y == b.y end
Vec.__lt = function(a, b) return a.x < b.x end
Vec.__le = function(a, b) return a.x <= b.x end
Vec.__concat = function(a, b)
  local function s(v) if type(v) == "table" then return "(" .. v.x .. "," .. v.y .. ")" end return v end
  return s(a) .. s(b)
end
Vec.__tostring = function(v) return "Vec(" .. v.x .. "," .. v.y .. ")" end
Vec.__call = function(v, k) return v.x * k end
function Vec:len2() return self.x * self.x + self.y * self.y end

local a, b = Vec.new(1, 2), Vec.new(3, 4)
print(tostring(a + b), tostring(b - a), tostring(a * 3), tostring(-a))
print(a == Vec.new(1, 2), a == b, a < b, b <= a, a ~= b)
print(a .. b, a .. "!")
print(a(10), b:len2(), a.len2(a))
print(tostring(a), getmetatable(a) == Vec)

local defaults = setmetatable({}, {__index = function(t, k) return k .. "?" end})
print(defaults.foo, defaults[1])
local log = {}
local proxy = setmetatable({}, {__newindex = function(t, k, v) rawset(t, k, v * 2); table.insert(log, k) end})
proxy.a = 1
proxy.a = 5
print(proxy.a, table.concat(log, ","))

local Base = {}
Base.__index = Base
function Base:name() return "base" end
function Base:greet() return "hello from " .. self:name() end
local Derived = setmetatable({}, {__index = Base})
Derived.__index = Derived
function Derived:name() return "derived" end
local obj = setmetatable({}, Derived)
print(obj:greet(), Base.greet(obj))

local chain = setmetatable({}, {__index = setmetatable({mid = "m"}, {__index = {deep = "d"}})})
print(chain.mid, chain.deep, chain.none)

local protected = setmetatable({}, {__metatable = "locked"})
print(getmetatable(protected), pcall(setmetatable, protected, {}))
print(getmetatable("abc").__index == string or getmetatable("abc") == string or "string meta")
print(rawget(setmetatable({}, {__index = function() return 1 end}), "x"))

local calls = 0
local memo = setmetatable({}, {__index = function(t, n)
  calls = calls + 1
  local v = n < 2 and n or t[n - 1] + t[n - 2]
  t[n] = v
  return v
end})
print(memo[40], calls)
