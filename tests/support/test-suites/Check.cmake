# Checks cmake/KorvaneTestSuitesList.cmake, as ctest runs it, on the listings
# of two stand-in programs (first.sh and second.sh print first.txt and
# second.txt), a program that cannot list its tests and one not built: every
# suite becomes one ctest test that runs all its tests, with the program's
# time limit and cost; a name another program's suite took is told apart by
# its program; a program that cannot be listed is a failing test, not none.
#   cmake -DLISTER=<KorvaneTestSuitesList.cmake> -P Check.cmake

# What ctest would be given, a test a line, its words joined by "|".
function(add_test name)
  list(JOIN ARGN "|" words)
  set_property(GLOBAL APPEND PROPERTY added "${name}|${words}")
endfunction()
function(set_tests_properties name)
  list(JOIN ARGN "|" words)
  set_property(GLOBAL APPEND PROPERTY props "${name}|${words}")
endfunction()

set(here ${CMAKE_CURRENT_LIST_DIR})
foreach(program first second broken missing)
  set(_korvane_program "${here}/${program}.sh")
  set(_korvane_target "${program}")
  set(_korvane_timeout 900)
  set(_korvane_cost 10)
  set(_korvane_dir "${here}")
  set(_korvane_cmake "${CMAKE_COMMAND}")
  include(${LISTER})
endforeach()

set(runs "|PROPERTIES|WORKING_DIRECTORY|${here}|TIMEOUT|900|COST|10")
set(expected_added
  "AccessPresentation|${here}/first.sh|--gtest_filter=AccessPresentation.*"
  "Screens/StartupJourney|${here}/first.sh|--gtest_filter=Screens/StartupJourney.*"
  "Typed/0|${here}/first.sh|--gtest_filter=Typed/0.*"
  "SharedName|${here}/first.sh|--gtest_filter=SharedName.*"
  "LastSuite|${here}/first.sh|--gtest_filter=LastSuite.*"
  "second:SharedName|${here}/second.sh|--gtest_filter=SharedName.*"
  "Other|${here}/second.sh|--gtest_filter=Other.*"
  "broken_NOT_LISTED|${CMAKE_COMMAND}|-E|echo|${here}/broken.sh --gtest_list_tests: 3 cannot start"
  "missing_NOT_BUILT|${CMAKE_COMMAND}|-E|echo|${here}/missing.sh was not built")
set(expected_props
  "AccessPresentation${runs}" "Screens/StartupJourney${runs}" "Typed/0${runs}" "SharedName${runs}"
  "LastSuite${runs}" "second:SharedName${runs}" "Other${runs}"
  "broken_NOT_LISTED|PROPERTIES|WILL_FAIL|TRUE" "missing_NOT_BUILT|PROPERTIES|WILL_FAIL|TRUE")

get_property(added GLOBAL PROPERTY added)
get_property(props GLOBAL PROPERTY props)
if(NOT added STREQUAL expected_added OR NOT props STREQUAL expected_props)
  list(JOIN expected_added "\n  " want)
  list(JOIN added "\n  " got)
  list(JOIN expected_props "\n  " want_props)
  list(JOIN props "\n  " got_props)
  message(FATAL_ERROR "the tests ctest is given are not the programs' suites; expected\n  ${want}\n  ${want_props}\n"
                      "got\n  ${got}\n  ${got_props}")
endif()
message(STATUS "every suite of the listings is one ctest test")
