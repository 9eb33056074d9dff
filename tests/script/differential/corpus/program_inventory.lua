-- A small program: an inventory with classes, sorting, formatting and a
-- serialiser, the kind of code the game's interface scripts are made of.
local Item = {}
Item.__index = Item
function Item.new(name, price, count)
  return setmetatable({name = name, price = price, count = count}, Item)
end
function Item:value() return self.price * self.count end
function Item:describe()
  return string.format("%-8s %6.2f x %3d = %8.2f", self.name, self.price, self.count, self:value())
end

local Inventory = {}
Inventory.__index = Inventory
function Inventory.new() return setmetatable({items = {}, log = {}}, Inventory) end
function Inventory:add(item)
  table.insert(self.items, item)
  table.insert(self.log, "add " .. item.name)
end
function Inventory:total()
  local sum = 0
  for _, item in ipairs(self.items) do sum = sum + item:value() end
  return sum
end
function Inventory:sorted(field, descending)
  local copy = {}
  for i, item in ipairs(self.items) do copy[i] = item end
  table.sort(copy, function(a, b)
    if descending then return a[field] > b[field] end
    return a[field] < b[field]
  end)
  return copy
end
function Inventory:remove(name)
  for i, item in ipairs(self.items) do
    if item.name == name then
      table.remove(self.items, i)
      table.insert(self.log, "remove " .. name)
      return item
    end
  end
  return nil
end

local function serialise(v, indent)
  indent = indent or ""
  if type(v) == "table" then
    local keys = {}
    for k in pairs(v) do table.insert(keys, tostring(k)) end
    table.sort(keys)
    local lines = {"{"}
    for _, k in ipairs(keys) do
      local value = v[k]
      if value == nil then value = v[tonumber(k)] end
      table.insert(lines, indent .. "  " .. k .. " = " .. serialise(value, indent .. "  ") .. ",")
    end
    table.insert(lines, indent .. "}")
    return table.concat(lines, "\n")
  elseif type(v) == "string" then
    return string.format("%q", v)
  end
  return tostring(v)
end

local inv = Inventory.new()
inv:add(Item.new("marble", 0.25, 120))
inv:add(Item.new("board", 12.5, 3))
inv:add(Item.new("cannon", 30, 1))
inv:add(Item.new("gem", 4.75, 16))
inv:add(Item.new("teleport", 9.99, 4))
for _, item in ipairs(inv:sorted("name")) do print(item:describe()) end
print(string.format("total %.2f", inv:total()))
for _, item in ipairs(inv:sorted("price", true)) do print(item.name, item.price) end
print(inv:remove("board").name, inv:remove("nothing"))
print(string.format("total %.2f after removal, %d items", inv:total(), table.getn(inv.items)))
print(table.concat(inv.log, "; "))
print(serialise({name = "level 3", walls = {1, 2, 3}, holes = {x = 0.5, y = 0.25}, done = false}))
