-- The game's main loop: the application window's layout, shown again should
-- it ever be closed. The function returned here becomes the one coroutine
-- that drives every layout script of the game.
function Main()
  while true do
    DoMainWindow("scripts/appwindow.lua")
  end
end

return Main
