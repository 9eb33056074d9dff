-- A small program: word statistics, templating and escaping over text.
local text = [[
The marble rolls past the black hole, bounces off the wall and knocks
two balls into the teleport. The second marble misses; the third marble
hits the bonus and the board lights up. Every ball that falls scores.
]]
local counts, order = {}, {}
for word in string.gfind(string.lower(text), "%a+") do
  if not counts[word] then counts[word] = 0; table.insert(order, word) end
  counts[word] = counts[word] + 1
end
table.sort(order, function(a, b)
  if counts[a] ~= counts[b] then return counts[a] > counts[b] end
  return a < b
end)
for i = 1, 6 do print(order[i], counts[order[i]]) end
print("distinct", table.getn(order))

local sentences = 0
for s in string.gfind(text, "[^%.;]+[%.;]") do sentences = sentences + 1 end
print("sentences", sentences)

local template = "Level ${level}: ${name} (${score} points, ${missing})"
local values = {level = 7, name = "Crystal Cave", score = 12500}
print((string.gsub(template, "%${(%w+)}", function(key)
  local v = values[key]
  if v == nil then return "?" end
  return tostring(v)
end)))

local function escape(s)
  return (string.gsub(s, "[<>&\"]", function(c)
    if c == "<" then return "&lt;" elseif c == ">" then return "&gt;"
    elseif c == "&" then return "&amp;" else return "&quot;" end
  end))
end
print(escape([[<score value="10">A & B</score>]]))

local function split(s, sep)
  local out, start = {}, 1
  while true do
    local a, b = string.find(s, sep, start, true)
    if not a then table.insert(out, string.sub(s, start)); break end
    table.insert(out, string.sub(s, start, a - 1))
    start = b + 1
  end
  return out
end
local fields = split("name,,score,time,", ",")
print(table.getn(fields), table.concat(fields, "|"))

local function trim(s) return (string.gsub(s, "^%s*(.-)%s*$", "%1")) end
print("[" .. trim("   padded value \t ") .. "]")
local hex = string.gsub("Marble", ".", function(c) return string.format("%02x", string.byte(c)) end)
print(hex)
local caps = string.gsub("the quick brown fox", "(%a)(%a*)", function(a, b) return string.upper(a) .. b end)
print(caps)
print(string.rep("=-", 10))
local rev = {}
for i = string.len("stressed"), 1, -1 do table.insert(rev, string.sub("stressed", i, i)) end
print(table.concat(rev))
