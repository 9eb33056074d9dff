-- Run by the dialog test under uirun: shows the settings dialog and waits;
-- uirun prints every message that arrives.
return function()
  PushModal("dialog.lua")
  ReadFile("dialog.lua")
  DoFitToChildren()
  while true do
    WaitForMessage()
  end
end
