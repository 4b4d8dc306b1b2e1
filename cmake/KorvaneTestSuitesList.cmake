# Run by ctest as it starts (see cmake/KorvaneTestSuites.cmake): lists the
# tests of one test program and adds a ctest test for each of its suites. A
# program that is missing or cannot list its tests becomes one failing test
# that says so.

set(_korvane_props WORKING_DIRECTORY "${_korvane_dir}")

if(NOT EXISTS "${_korvane_program}")
  add_test("${_korvane_target}_NOT_BUILT" "${_korvane_cmake}" -E echo "${_korvane_program} was not built")
  set_tests_properties("${_korvane_target}_NOT_BUILT" PROPERTIES WILL_FAIL TRUE)
  return()
endif()

execute_process(COMMAND "${_korvane_program}" --gtest_list_tests
  WORKING_DIRECTORY "${_korvane_dir}"
  TIMEOUT 60
  OUTPUT_VARIABLE _korvane_listing
  ERROR_VARIABLE _korvane_errors
  RESULT_VARIABLE _korvane_result)
if(NOT _korvane_result EQUAL 0)
  string(STRIP "${_korvane_errors}" _korvane_errors)
  add_test("${_korvane_target}_NOT_LISTED" "${_korvane_cmake}" -E echo
    "${_korvane_program} --gtest_list_tests: ${_korvane_result} ${_korvane_errors}")
  set_tests_properties("${_korvane_target}_NOT_LISTED" PROPERTIES WILL_FAIL TRUE)
  return()
endif()

# Adds what was gathered of the suite read last.
macro(_korvane_add_suite)
  if(_korvane_suite AND _korvane_tests)
    # (The programs' lists are read one after another into one scope.)
    set(_korvane_name "${_korvane_suite}")
    list(FIND _korvane_suite_names "${_korvane_name}" _korvane_taken)
    if(_korvane_taken GREATER -1)
      set(_korvane_name "${_korvane_target}:${_korvane_suite}")
    endif()
    list(APPEND _korvane_suite_names "${_korvane_name}")
    add_test("${_korvane_name}" "${_korvane_program}" "--gtest_filter=${_korvane_suite}.*")
    set_tests_properties("${_korvane_name}" PROPERTIES ${_korvane_props}
      TIMEOUT ${_korvane_timeout} COST ${_korvane_cost})
  endif()
endmacro()

# The listing: a suite's line ("Suite." or "Prefix/Suite/0.", then perhaps
# "  # TypeParam = …"), then its tests, each indented two spaces (then
# perhaps "  # GetParam() = …").
set(_korvane_suite "")
set(_korvane_tests "")
string(REPLACE ";" "\\;" _korvane_listing "${_korvane_listing}")
string(REPLACE "\n" ";" _korvane_lines "${_korvane_listing}")
foreach(_korvane_line IN LISTS _korvane_lines)
  if(_korvane_line MATCHES "^  ([^ #]+)")
    list(APPEND _korvane_tests "${CMAKE_MATCH_1}")
  elseif(_korvane_line MATCHES "^([^ #]+)\\.( |$)")
    set(_korvane_next "${CMAKE_MATCH_1}")
    _korvane_add_suite()
    set(_korvane_suite "${_korvane_next}")
    set(_korvane_tests "")
  endif()
endforeach()
_korvane_add_suite()
