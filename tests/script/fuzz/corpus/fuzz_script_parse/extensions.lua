local t = {&16 &8; 1, 2, x = 3}
for i = 1, 3 do if i == 2 then continue end end
while true do while true do break 2 end end
return (0x1F & 3) | (1 << 4) | 2 >> 1, L"wide\x41"
