-- Numeric loops and arithmetic on locals.
local sum = 0
for i = 1, 300 do
  for j = 1, 20000 do
    sum = sum + i * 2 - j / 4
  end
end
local k, acc = 0, 0
while k < 1000000 do
  k = k + 1
  acc = acc + k * 0.5
end
print(sum, acc)
