-- table.sort with a comparator over shuffled records.
local n = 60000
local recs = {}
local x, y = 0, 0
for i = 1, n do
  -- two strided walks give a scrambled key order without the modulo operator
  x = x + 7919
  if x >= n then x = x - n end
  y = y + 613
  if y >= 1000 then y = y - 1000 end
  recs[i] = {key = x * 1000 + y, id = i}
end
for round = 1, 1 do
  table.sort(recs, function(a, b) return a.key < b.key end)
  table.sort(recs, function(a, b) return a.id > b.id end)
end
local ok = true
for i = 2, n do if recs[i - 1].id < recs[i].id then ok = false end end
print(ok, recs[1].id, recs[n].id)
