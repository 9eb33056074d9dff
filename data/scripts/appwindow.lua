-- The application window: the game's one window of its own, covering the
-- display, with the hidden player-name field that the profile dialogs type
-- into. Creating the AppWindow starts the game.
require "scripts/style.lua"

-- Characters a player name may not hold.
kIllegalNameChars = "!@#$%^&*()><\\\"'[]{}|?/+=~`.,;:-"

-- The cross-sell page with our other games.
function ShowMoreGames()
  DoModal("xsell/xsell.lua")
end

MakeDialog{
  name = "appwindow",
  AppWindow{ x = 0, y = 0, w = 800, h = 600,
    -- No size: it is never drawn, so what is typed (a password too) is not shown.
    CustomTextEdit{ name = "nameedit", length = 32, ignore = kIllegalNameChars },
  },
}
