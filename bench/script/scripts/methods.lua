-- Method calls resolved through an __index chain.
local Base = {}
Base.__index = Base
function Base.new(x) return setmetatable({x = x, hits = 0}, Base) end
function Base:get() return self.x end
function Base:bump(d) self.hits = self.hits + d; return self.hits end

local Derived = setmetatable({}, {__index = Base})
Derived.__index = Derived
function Derived.new(x) local o = Base.new(x); return setmetatable(o, Derived) end
function Derived:twice() return self:get() * 2 end

local objs = {}
for i = 1, 100 do objs[i] = Derived.new(i) end
local s = 0
for round = 1, 10000 do
  for i = 1, 100 do
    local o = objs[i]
    s = s + o:twice() + o:bump(1)
  end
end
print(s)
