-- A settings dialog of every standard window: a title, a paragraph whose link
-- presses the help button, a name field, a radio group, a toggle button, a
-- push button that closes the dialog, and a picture, on a background picture. The pictures are drawn
-- by the tests (DialogArt.h).
local white = { 1, 1, 1, 1 }
local grey = { 0.75, 0.75, 0.75, 1 }
local radio = { "radio_off.png", "radio_on.png", "radio_offhover.png", "radio_onhover.png" }
local check = { "check_off.png", "check_on.png", "check_offhover.png", "check_onhover.png" }

MakeDialog{
  name = "settings",
  -- Opaque and as large as the screen: each frame starts from it.
  Bitmap{ name = "background", image = "background.png" },
  Text{ name = "title", x = 150, y = 60, w = 500, h = 40, flags = 1, font = { "__DEFAULT", 28, white },
        label = "#Settings" },
  Text{ name = "paragraph", x = 150, y = 110, w = 500, h = 50, font = { "__DEFAULT", 16, grey },
        label = "#<a id='help'>Help</a> on speeds: pick one, then type your name." },
  Button{ name = "help", x = 620, y = 60, w = 24, h = 24, graphics = { "help_normal.png", "help_pressed.png", "help_hover.png" } },
  TextEdit{ name = "nameedit", x = 150, y = 170, w = 300, h = 30, length = 12, font = { "__DEFAULT", 20, white },
            label = "" },
  BeginGroup(),
  Button{ name = "slow", type = kRadio, x = 150, y = 220, w = 24, h = 24, graphics = radio },
  Button{ name = "fast", type = kRadio, on = true, x = 150, y = 260, w = 24, h = 24, graphics = radio },
  Text{ name = "slowtext", x = 185, y = 222, w = 100, h = 24, label = "#Slow" },
  Text{ name = "fasttext", x = 185, y = 262, w = 100, h = 24, label = "#Fast" },
  Button{ name = "sound", type = kToggle, x = 150, y = 310, w = 24, h = 24, graphics = check },
  Text{ name = "soundtext", x = 185, y = 312, w = 100, h = 24, label = "#Sound" },
  Bitmap{ name = "photo", x = 450, y = 220, image = "photo.png", scale = 1.5 },
  Button{ name = "ok", x = 340, y = 400, w = 120, h = 40, close = true, default = true,
          graphics = { "ok_normal.png", "ok_pressed.png", "ok_hover.png" },
          Text{ name = "label", w = 120, h = 40, flags = 5, font = { "__DEFAULT", 20, white }, label = "#OK" } },
}
