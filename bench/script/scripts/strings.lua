-- String building, format, find and gsub.
local parts = {}
for i = 1, 30000 do
  parts[i] = string.format("%d:%s:%5.2f", i, "item", i / 7)
end
local text = table.concat(parts, ",")
local found = 0
local pos = 1
while true do
  local s, e = string.find(text, "1%d:item", pos)
  if not s then break end
  found = found + 1
  pos = e + 1
end
local replaced, n = string.gsub(text, "(%d+):item", "<%1>")
local words = 0
for w in string.gfind(text, "%a+") do words = words + 1 end
local s = ""
for i = 1, 3000 do s = s .. "x" end
print(string.len(text), found, n, string.len(replaced), words, string.len(s))
