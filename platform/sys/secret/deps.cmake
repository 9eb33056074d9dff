# The per-user secret box seals with libsodium.
pkg_check_modules(VANTOREL_SODIUM REQUIRED IMPORTED_TARGET libsodium)
target_link_libraries(platform PUBLIC PkgConfig::VANTOREL_SODIUM)
