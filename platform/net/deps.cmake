# HTTP transfers run on libcurl.
pkg_check_modules(VANTOREL_CURL REQUIRED IMPORTED_TARGET libcurl)
target_link_libraries(platform PUBLIC PkgConfig::VANTOREL_CURL)
