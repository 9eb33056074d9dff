-- Allocation churn: short-lived tables, strings and closures.
local keep = {}
local total = 0
for i = 1, 400000 do
  local t = {i, i + 1, name = "n"}
  local f = function() return t[1] + t[2] end
  total = total + f()
  if i / 1000 == 1 then keep[1] = t end
end
for i = 1, 100000 do
  local s = "s" .. i
  total = total + string.len(s)
end
print(total, keep[1][1])
