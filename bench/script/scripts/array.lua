-- Array part: fill, read back and update by index.
local n = 200000
local total = 0
for round = 1, 4 do
  local a = {}
  for i = 1, n do a[i] = i * round end
  for i = 1, n do total = total + a[i] end
  for i = 2, n do a[i] = a[i] + a[i - 1] end
  total = total + a[n]
end
print(total)
