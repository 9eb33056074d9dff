# The software display layer: libpng for screenshots and golden images.
pkg_check_modules(VANTOREL_PNG REQUIRED IMPORTED_TARGET libpng)
target_link_libraries(platform PUBLIC PkgConfig::VANTOREL_PNG)
# The rasteriser is the hottest code of the game: let its per-channel loops vectorise.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/Rasteriser.cpp PROPERTIES COMPILE_OPTIONS "-O3")
# The wide span and coverage loops: each file alone is built for its vector unit, and
# they are called only on processors that have the unit.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
  set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/RasterSpansAvx2.cpp ${CMAKE_CURRENT_LIST_DIR}/CoverageRunsAvx2.cpp
                              PROPERTIES COMPILE_OPTIONS "-O3;-mavx2")
  set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/RasterSpansAvx512.cpp
                              PROPERTIES COMPILE_OPTIONS "-O3;-mavx512f;-mavx512bw")
  set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/CoverageRunsAvx512.cpp
                              PROPERTIES COMPILE_OPTIONS "-O3;-mavx512f;-mavx512bw;-mavx512vl")
endif()
