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

# ---- Tests -----------------------------------------------------------------
# Every test runs through vantorel_test_runner (tests/support/runner): a scratch
# TMPDIR of its own, removed afterwards; for display tests a virtual X server of
# its own for the whole run; a time limit the runner enforces before CTest's own
# timeout, so that it still ends what the test left running. A GoogleTest program
# exits 77 only when every case it ran skipped (tests/support/TestMain.h), and
# CTest reports a skip on that code alone: a failing case always fails.
#
# Time limits are given for the sanitizer build on a quiet machine; the other
# builds get the same, the thread-sanitizer build more. VANTOREL_TEST_TIME_SCALE
# stretches them all for a slow machine.
# CTest reports a skip only by the exit code: the text pattern every test is given
# (GoogleTest's discovery sets one) matches no output, since `^` holds only at the start.
set(VANTOREL_NO_SKIP_TEXT "no-skip-text^")
set(VANTOREL_TEST_TIME_SCALE 1 CACHE STRING "Factor on every test's time limit (a slow machine)")
if(VANTOREL_TSAN)
  set(VANTOREL_TEST_BUILD_SLOWNESS 2)
else()
  set(VANTOREL_TEST_BUILD_SLOWNESS 1)
endif()

# vantorel_runner_command(OUT LIMIT seconds [DISPLAY]) - the runner's command line
# up to its `--`, and in OUT_TIMEOUT the CTest timeout that goes with it.
function(vantorel_runner_command out)
  cmake_parse_arguments(R "DISPLAY" "LIMIT" "" ${ARGN})
  math(EXPR limit "${R_LIMIT} * ${VANTOREL_TEST_BUILD_SLOWNESS} * ${VANTOREL_TEST_TIME_SCALE}")
  set(command ${CMAKE_BINARY_DIR}/bin/vantorel_test_runner --time-limit ${limit})
  if(R_DISPLAY)
    list(APPEND command --display)
  endif()
  list(APPEND command --)
  set(${out} ${command} PARENT_SCOPE)
  # Room for the runner to end the test and clean up after it.
  math(EXPR timeout "${limit} + 60")
  set(${out}_TIMEOUT ${timeout} PARENT_SCOPE)
endfunction()

# A test that shows the game or a window on a virtual display (SCREEN below) has X
# servers of its own and its waits follow the game's own progress, so several run
# side by side. Most of their time is spent waiting for the game's paced frames
# (about half a processor each), so each counts as one processor of the `-j` count;
# they start before the short tests (COST), since the longest of them bound the run.
# SDL's D-Bus link keeps a buffer of the system library's.
set(VANTOREL_SCREEN_PROCESSORS 1)
set(VANTOREL_SCREEN_COST 1000)
set(VANTOREL_SCREEN_ENVIRONMENT "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/platform/page/lsan.supp")

# vantorel_test_properties(TEST ... TIMEOUT s LABELS ... [SCREEN] [ENVIRONMENT ...])
# What every test of the project has. SCREEN: see VANTOREL_SCREEN_PROCESSORS.
function(vantorel_test_properties)
  cmake_parse_arguments(P "SCREEN" "TIMEOUT" "TEST;LABELS;ENVIRONMENT" ${ARGN})
  set_tests_properties(${P_TEST} PROPERTIES LABELS "${P_LABELS}" TIMEOUT ${P_TIMEOUT}
    SKIP_RETURN_CODE 77 SKIP_REGULAR_EXPRESSION ${VANTOREL_NO_SKIP_TEXT})
  set(env ${P_ENVIRONMENT})
  if(P_SCREEN)
    list(APPEND env ${VANTOREL_SCREEN_ENVIRONMENT})
    set_tests_properties(${P_TEST} PROPERTIES PROCESSORS ${VANTOREL_SCREEN_PROCESSORS}
                         COST ${VANTOREL_SCREEN_COST})
  endif()
  if(env)
    set_tests_properties(${P_TEST} PROPERTIES ENVIRONMENT "${env}")
  endif()
endfunction()

# vantorel_add_test(NAME name LIMIT seconds LABELS ... COMMAND program args ...
#                   [DISPLAY] [SCREEN] [WORKING_DIRECTORY dir] [ENVIRONMENT k=v ...])
# One CTest test through the runner. PROGRAM may be a target of the project.
# DISPLAY gives it a virtual X server of its own; SCREEN: see vantorel_test_properties.
function(vantorel_add_test)
  cmake_parse_arguments(A "DISPLAY;SCREEN" "NAME;LIMIT;WORKING_DIRECTORY" "COMMAND;LABELS;ENVIRONMENT" ${ARGN})
  set(display)
  if(A_DISPLAY)
    set(display DISPLAY)
  endif()
  vantorel_runner_command(runner LIMIT ${A_LIMIT} ${display})
  list(POP_FRONT A_COMMAND program)
  if(TARGET ${program})
    set(program $<TARGET_FILE:${program}>)
  endif()
  if(NOT A_WORKING_DIRECTORY)
    set(A_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  add_test(NAME ${A_NAME} COMMAND ${runner} ${program} ${A_COMMAND} WORKING_DIRECTORY ${A_WORKING_DIRECTORY})
  set(screen)
  if(A_SCREEN)
    set(screen SCREEN)
  endif()
  vantorel_test_properties(TEST ${A_NAME} TIMEOUT ${runner_TIMEOUT} LABELS ${A_LABELS} ${screen}
                           ENVIRONMENT ${A_ENVIRONMENT})
endfunction()

# vantorel_test(NAME LABEL label SOURCES ... LIBS ... [ENV k=v ...] [WORKDIR dir]
#               [SCREEN] [LIMIT seconds] [PREFIX text] [FIRST filter])
# One GoogleTest executable; each test case becomes a CTest test with the label,
# its name after PREFIX. SCREEN: see VANTOREL_SCREEN_PROCESSORS. LIMIT: each case's
# time limit (300 s by default). FIRST: a GoogleTest filter of the cases that take
# longest; they start before the others, so that none of them is left to run alone
# at the end of a run.
function(vantorel_test name)
  cmake_parse_arguments(T "SCREEN" "LABEL;WORKDIR;LIMIT;PREFIX;FIRST" "SOURCES;LIBS;ENV" ${ARGN})
  if(NOT T_LIMIT)
    set(T_LIMIT 300)
  endif()
  if(NOT T_LABEL)
    message(FATAL_ERROR "vantorel_test(${name}) needs a LABEL")
  endif()
  if(NOT T_WORKDIR)
    set(T_WORKDIR ${CMAKE_BINARY_DIR}/bin)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_compile_options(${name} PRIVATE ${VANTOREL_WARNINGS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest vantorel_test_main)
  target_compile_definitions(${name} PRIVATE
    VANTOREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VANTOREL_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # Each case runs through the runner (the listing of the cases too).
  vantorel_runner_command(runner LIMIT ${T_LIMIT})
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${runner}")
  add_dependencies(${name} vantorel_test_runner)
  set(properties LABELS ${T_LABEL} TIMEOUT ${runner_TIMEOUT} SKIP_RETURN_CODE 77 SKIP_REGULAR_EXPRESSION ${VANTOREL_NO_SKIP_TEXT})
  set(env ${T_ENV})
  set(cost 0)
  if(T_SCREEN)
    list(APPEND env ${VANTOREL_SCREEN_ENVIRONMENT})
    list(APPEND properties PROCESSORS ${VANTOREL_SCREEN_PROCESSORS})
    set(cost ${VANTOREL_SCREEN_COST})
  endif()
  if(env)
    list(APPEND properties ENVIRONMENT "${env}")
  endif()
  # A parameterised case is named by its instantiation's name for it, never by
  # the bytes of its value.
  set(discovery TEST_PREFIX "${T_PREFIX}" WORKING_DIRECTORY ${T_WORKDIR} DISCOVERY_MODE PRE_TEST
                NO_PRETTY_VALUES)
  if(T_FIRST)
    math(EXPR first_cost "${cost} + 1000")
    gtest_discover_tests(${name} ${discovery} TEST_FILTER ${T_FIRST} PROPERTIES ${properties} COST ${first_cost})
    gtest_discover_tests(${name} ${discovery} TEST_FILTER -${T_FIRST} PROPERTIES ${properties} COST ${cost})
  else()
    gtest_discover_tests(${name} ${discovery} PROPERTIES ${properties} COST ${cost})
  endif()
endfunction()

# vantorel_display_test(NAME TEST test LABEL label SOURCES ... LIBS ... [LIMIT seconds])
# One GoogleTest program that needs an X display, registered as one CTest test
# with a virtual X server of its own for the whole run (no display without Xvfb:
# the program's cases skip, and only when all of them skip is the test skipped).
function(vantorel_display_test name)
  cmake_parse_arguments(D "" "TEST;LABEL;LIMIT" "SOURCES;LIBS" ${ARGN})
  if(NOT D_LIMIT)
    set(D_LIMIT 120)
  endif()
  add_executable(${name} ${D_SOURCES})
  target_compile_options(${name} PRIVATE ${VANTOREL_WARNINGS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${D_LIBS} GTest::gtest vantorel_test_main)
  add_dependencies(${name} vantorel_test_runner)
  vantorel_add_test(NAME ${D_TEST} COMMAND ${name} LIMIT ${D_LIMIT} LABELS ${D_LABEL} DISPLAY SCREEN
                    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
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
    add_dependencies(${name} vantorel_test_runner)
    vantorel_add_test(NAME ${name}.replay COMMAND ${name} ${F_CORPUS} LIMIT 300 LABELS ${F_LABEL} fuzz)
  endif()
  target_compile_options(${name} PRIVATE ${VANTOREL_WARNINGS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
endfunction()

if(VANTOREL_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  add_executable(vantorel_test_runner ${CMAKE_SOURCE_DIR}/tests/support/runner/TestRunner.cpp)
  # The runner starts every test: it is built without the sanitizers, whose start-up
  # would cost each of a thousand tests a tenth of a second (its own tests check it).
  set_target_properties(vantorel_test_runner PROPERTIES COMPILE_OPTIONS "" LINK_OPTIONS "")
  target_compile_options(vantorel_test_runner PRIVATE ${VANTOREL_WARNINGS})
  add_library(vantorel_test_main STATIC ${CMAKE_SOURCE_DIR}/tests/support/TestMain.cpp)
  target_compile_options(vantorel_test_main PRIVATE ${VANTOREL_WARNINGS})
  target_include_directories(vantorel_test_main PUBLIC ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(vantorel_test_main PUBLIC GTest::gtest)
endif()
