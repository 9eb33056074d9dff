# Cabinet extraction (the host control's game).
pkg_check_modules(VANTOREL_MSPACK REQUIRED IMPORTED_TARGET GLOBAL libmspack)
target_link_libraries(platform PUBLIC PkgConfig::VANTOREL_MSPACK)
