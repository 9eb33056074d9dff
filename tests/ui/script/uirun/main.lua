-- Run by the uirun test as the main-loop script: opens a dialog with nested
-- windows, closes it at the first click and reports how it closed.
return function()
  local id = PushModal("dialog.lua")
  ReadFile("dialog.lua")
  DoFitToChildren()
  while true do
    local msg = WaitForMessage()
    if msg and msg.type == kPressAnyKey and msg.name == "mouse:up" then
      ModalReturn(GetWindowDepth())
      CloseWindow()
    elseif msg and msg.type == kModalClosed and msg.name == id then
      PostMessage(CreateNamedMessage(kButtonPress, "closed at depth " .. tostring(gReturnValue)))
    end
  end
end
