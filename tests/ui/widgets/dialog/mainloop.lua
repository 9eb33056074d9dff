-- The main-loop script of the on-screen dialog test: shows the settings
-- dialog, says so in the log, and when the dialog has closed logs the
-- button that closed it and ends the program.
return function()
  local id = PushModal("dialog.lua")
  ReadFile("dialog.lua")
  DoFitToChildren()
  _ALERT("dialog test: shown")
  WaitForCloseMessage(id)
  _ALERT("dialog test: closed by " .. tostring(gReturnValue))
  PostMessage(CreateNamedMessage(kQuitNow, ""))
  while true do
    WaitForMessage()
  end
end
