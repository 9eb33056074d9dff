# The window layer's SDL2 backend and its X11 bridge (Xlib, and xcb for the
# connection that owns windows made inside host windows).
pkg_check_modules(VANTOREL_SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(VANTOREL_X11 REQUIRED IMPORTED_TARGET x11)
pkg_check_modules(VANTOREL_XCB REQUIRED IMPORTED_TARGET xcb)
target_link_libraries(platform PUBLIC PkgConfig::VANTOREL_SDL2 PkgConfig::VANTOREL_X11
  PkgConfig::VANTOREL_XCB)
