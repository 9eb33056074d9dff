-- A dialog of nested plain windows for the uirun test.
MakeDialog{
  name = "testdialog",
  Window{ name = "panel", x = kCenter, y = kCenter, w = 400, h = 300,
    Window{ name = "row", x = 20, y = 20, w = 360, h = 60,
      Window{ name = "cell", x = kCenter, y = 10, w = 100, h = 40 },
    },
  },
}
