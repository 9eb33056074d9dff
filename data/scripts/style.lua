-- The game's window styles. Its Button replaces the engine's constructor: a
-- button carries its label as a child text window, placed by the tags tx, ty,
-- tw and th and aligned by the kind of button.
local kLabelAlignment = {
  [kPush] = kPushButtonAlignment,
  [kToggle] = kToggleButtonAlignment,
  [kRadio] = kRadioButtonAlignment,
}

function Button(t)
  Creating("Button", t)
  local kind = GetTag(t, "type") or kPush
  table.insert(t, SelectLayer(kAllLayers))
  table.insert(t, FitToChildren())
  table.insert(t, AppendStyle{ font = GetTag(t, "font"), flags = GetTag(t, "flags") })
  table.insert(t, Text{
    name = "label",
    x = GetTag(t, "tx") or 0,
    y = GetTag(t, "ty") or 0,
    w = GetTag(t, "tw") or kMax,
    h = GetTag(t, "th") or kMax,
    flags = kLabelAlignment[kind] or kPushButtonAlignment,
    label = t.label,
  })
  t.typename = "Button"
  return function() DoWindow(t) end
end
