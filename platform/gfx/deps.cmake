# The software display layer: libpng for screenshots and golden images.
pkg_check_modules(VANTOREL_PNG REQUIRED IMPORTED_TARGET libpng)
target_link_libraries(platform PUBLIC PkgConfig::VANTOREL_PNG)
# The rasteriser is the hottest code of the game: let its per-channel loops vectorise.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/Rasteriser.cpp PROPERTIES COMPILE_OPTIONS "-O3")
