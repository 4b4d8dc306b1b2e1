# A test program's tests reach ctest a suite at a time: one process runs
# every test of a suite (--gtest_filter=<suite>.*), instead of one process a
# test. Starting a test program costs about a tenth of a second of CPU
# (loading Qt, the web engine and their libraries, the application object)
# and a screen test's first view more; with some 2,600 tests that was a
# fifth of the suite's CPU time on a small machine.
#
# The suites are listed when ctest starts (as gtest_discover_tests does with
# DISCOVERY_MODE PRE_TEST), so a fresh build needs no test run to know them.
# A ctest test is named after its suite; one of a name another program's
# suite has already taken is named "<program>:<suite>" (ctest reads its
# record of earlier runs word by word: a test name holds no space). The
# tests of a suite share its process: a test leaves nothing behind that the
# next one could trip on (the temporary home puts the environment back).

set(KORVANE_TEST_SUITES_LISTER ${CMAKE_CURRENT_LIST_DIR}/KorvaneTestSuitesList.cmake)

# korvane_add_test_suites(<target> [TIMEOUT <s>] [COST <c>])
#   TIMEOUT: a suite's time limit.
function(korvane_add_test_suites target)
  cmake_parse_arguments(arg "" "TIMEOUT;COST" "" ${ARGN})
  foreach(v TIMEOUT COST)
    if(NOT DEFINED arg_${v})
      set(arg_${v} 0)
    endif()
  endforeach()
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(_korvane_program [==[$<TARGET_FILE:${target}>]==])
set(_korvane_target [==[${target}]==])
set(_korvane_timeout ${arg_TIMEOUT})
set(_korvane_cost ${arg_COST})
set(_korvane_dir [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(_korvane_cmake [==[${CMAKE_COMMAND}]==])
include([==[${KORVANE_TEST_SUITES_LISTER}]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
