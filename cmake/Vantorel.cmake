# Shared build settings and helpers of the project.
#
# Layout rules the helpers rely on:
#  - a library folder compiles every .cpp below it (subfolders included) and
#    pulls in every `deps.cmake` below it, where an area names its libraries;
#  - tools/, bench/, tests/ and data/ add every subfolder that has a CMakeLists.txt.

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

set(VANTOREL_WARNINGS -Wall -Wextra)
# Every gcc build (release, sanitizer, thread sanitizer) stays warning-free; the fuzz builds use another
# compiler whose warnings are only reported.
if(VANTOREL_WERROR AND NOT FUZZ)
  list(APPEND VANTOREL_WARNINGS -Werror)
endif()
# Staging folder of the asset package's entries (see data/CMakeLists.txt).
set(VANTOREL_PACKAGE_ROOT ${CMAKE_BINARY_DIR}/package)
set(VANTOREL_PRODUCT_NAME "Vantorel" CACHE STRING "Product name of the game program")
set(VANTOREL_MAKER_NAME "Orvane" CACHE STRING "Maker folder name")

# gcc's `undefined` leaves out float-to-integer conversions that overflow (or
# convert a NaN); clang's includes them. Both builds check them.
if(VANTOREL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
  add_compile_definitions(VANTOREL_SANITIZE=1)
endif()

if(VANTOREL_TSAN)
  if(VANTOREL_SANITIZE)
    message(FATAL_ERROR "VANTOREL_TSAN and VANTOREL_SANITIZE cannot be combined")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  add_compile_definitions(VANTOREL_TSAN=1)
endif()

if(FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "FUZZ=ON needs clang (CC=clang CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# vantorel_library(NAME) - a static library of every source below the current folder.
function(vantorel_library name)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(FILTER srcs EXCLUDE REGEX "/CMakeFiles/")
  add_library(${name} STATIC ${CMAKE_SOURCE_DIR}/cmake/empty.cpp ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${VANTOREL_WARNINGS})
  target_link_libraries(${name} PUBLIC Threads::Threads)
  file(GLOB_RECURSE depfiles CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/deps.cmake)
  foreach(depfile IN LISTS depfiles)
    include(${depfile})
  endforeach()
endfunction()

# vantorel_add_subdirs() - add every immediate subfolder that has a CMakeLists.txt.
function(vantorel_add_subdirs)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# vantorel_program(NAME SOURCES ... LIBS ...) - an executable in <build>/bin.
function(vantorel_program name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  target_compile_options(${name} PRIVATE ${VANTOREL_WARNINGS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
endfunction()

# vantorel_test(NAME LABEL label SOURCES ... LIBS ... [ENV k=v ...] [WORKDIR dir])
# One GoogleTest executable; each test case becomes a CTest test with the label.
function(vantorel_test name)
  cmake_parse_arguments(T "" "LABEL;WORKDIR" "SOURCES;LIBS;ENV" ${ARGN})
  if(NOT T_LABEL)
    message(FATAL_ERROR "vantorel_test(${name}) needs a LABEL")
  endif()
  if(NOT T_WORKDIR)
    set(T_WORKDIR ${CMAKE_BINARY_DIR}/bin)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_compile_options(${name} PRIVATE ${VANTOREL_WARNINGS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    VANTOREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VANTOREL_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${T_WORKDIR}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS ${T_LABEL} ENVIRONMENT "${T_ENV}")
endfunction()

# vantorel_display_test(NAME TEST test LABEL label SOURCES ... LIBS ...)
# One GoogleTest program that needs an X display, registered as one CTest test.
# It runs under a virtual display when xvfb-run exists; without a display the
# program skips, and CTest reports the test as skipped.
function(vantorel_display_test name)
  cmake_parse_arguments(D "" "TEST;LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${D_SOURCES})
  target_compile_options(${name} PRIVATE ${VANTOREL_WARNINGS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${D_LIBS} GTest::gtest GTest::gtest_main)
  find_program(VANTOREL_XVFB_RUN xvfb-run)
  if(VANTOREL_XVFB_RUN)
    add_test(NAME ${D_TEST} COMMAND ${VANTOREL_XVFB_RUN} -a -s "-screen 0 1024x768x24" $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${D_TEST} COMMAND ${name})
  endif()
  # One virtual display at a time: `xvfb-run -a` can hand the same free display
  # number to two runs that start together. SDL's D-Bus link keeps a buffer of
  # the system library's.
  set_tests_properties(${D_TEST} PROPERTIES LABELS ${D_LABEL} TIMEOUT 120 RESOURCE_LOCK xvfb
    SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]"
    ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/platform/page/lsan.supp")
endfunction()

# vantorel_fuzz(NAME LABEL label SOURCES ... LIBS ... CORPUS dir)
# With FUZZ=ON a libFuzzer binary; otherwise a replay program that runs every
# file of the seed corpus through the target, registered as a test.
function(vantorel_fuzz name)
  cmake_parse_arguments(F "" "LABEL;CORPUS" "SOURCES;LIBS" ${ARGN})
  if(FUZZ)
    add_executable(${name} ${F_SOURCES})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${name} ${F_SOURCES} ${CMAKE_SOURCE_DIR}/tests/fuzz/ReplayMain.cpp)
    add_test(NAME ${name}.replay COMMAND ${name} ${F_CORPUS})
    set_tests_properties(${name}.replay PROPERTIES LABELS "${F_LABEL};fuzz")
  endif()
  target_compile_options(${name} PRIVATE ${VANTOREL_WARNINGS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
endfunction()

if(VANTOREL_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
