-- A main-loop script that answers every message with a new one, so message
-- delivery never runs dry: the program must still end when asked to.
return function()
  _ALERT("spin test: spinning")
  PostMessage(CreateNamedMessage(kButtonPress, "spin"))
  while true do
    WaitForMessage()
    PostMessage(CreateNamedMessage(kButtonPress, "spin"))
  end
end
