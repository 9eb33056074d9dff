# The window layer's SDL2 backend and its X11 bridge.
pkg_check_modules(VANTOREL_SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(VANTOREL_X11 REQUIRED IMPORTED_TARGET x11)
target_link_libraries(platform PUBLIC PkgConfig::VANTOREL_SDL2 PkgConfig::VANTOREL_X11)
