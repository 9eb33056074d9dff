-- Hash part: string keys built once, then many lookups and updates.
local keys = {}
for i = 1, 5000 do keys[i] = "key" .. i end
local h = {}
for round = 1, 500 do
  for i = 1, 5000 do
    local k = keys[i]
    local v = h[k]
    if v then h[k] = v + round else h[k] = round end
  end
end
local count, sum = 0, 0
for k, v in pairs(h) do count = count + 1; sum = sum + v end
print(count, sum)
