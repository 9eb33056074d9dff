-- The cross-sell page: up to three of our other games, each with its
-- description and a link, the lines of the centre text, the site's address
-- and a close button, on a parchment panel. SetupXSell fills it from
-- "xsell/xsell.xml" and hides what the file does not name.
local kInk = Color(115, 54, 15)
local kFont = "fonts/garava_small_caps.mvec"

local window = { name = "xsellwindow", x = 182, y = 90, w = 436, h = 418 }
-- The panel: the dialogs' centre tile (97 x 93 texels) at 4.5 times its size.
table.insert(window, Bitmap{ name = "panel", image = "dialog/center.png", scale = 4.5 })
table.insert(window, Text{ name = "centertext1", x = 18, y = 16, w = 400, h = 30, flags = kPushButtonAlignment,
                           font = { kFont, 26, kInk } })
table.insert(window, Text{ name = "centertext2", x = 18, y = 48, w = 400, h = 24, flags = kPushButtonAlignment,
                           font = { kFont, 16, kInk } })
for n = 1, 3 do
  local y = 84 + (n - 1) * 78
  table.insert(window, Text{ name = "descrip" .. n, x = 24, y = y, w = 388, h = 70, font = { kFont, 17, kInk } })
  -- Pressed by the link at the end of the description; never seen.
  table.insert(window, Button{ name = "xsellbutton" .. n, x = 400, y = y + 60, w = 2, h = 2,
                               command = function() LaunchGameLink(n) end })
end
table.insert(window, Button{ name = "gamesite", x = 218, y = 335, w = 300, h = 24, label = GetString("xsell_site"),
                             font = { kFont, 16, kInk }, command = function() LaunchGameLink(0) end })
table.insert(window, Button{ name = "close", x = 168, y = 370, w = 100, h = 30, close = true, default = true,
                             label = GetString("xsell_close"), font = { kFont, 20, kInk } })

MakeDialog{ name = "xsell", XSellWindow(window) }
SetupXSell()
