# cmake -DBUILD_DIR=<build> [-DBATCH_DIRS=<folder>:<folder>] -P KorvaneUnityCheck.cmake
#
# Checks every batch of the libraries (each Unity/unity_batch*.cxx, which includes
# several .cpp files into one translation unit) against the files as they are
# now: no two files of a batch may define the same name at file scope, nor
# may a file that opens a namespace for what follows it (`using namespace`)
# or defines a macro share a batch with a file after it. The batches were
# made at configure time; a helper added since then can clash (a second
# overload of a name silently takes calls meant for the first), and running
# cmake again makes the batches anew.
include(${CMAKE_CURRENT_LIST_DIR}/KorvaneUnity.cmake)

# BATCH_DIRS, when given, are the folders of BUILD_DIR to look in
# ("Model:Platform").
set(batches)
if(NOT BATCH_DIRS)
  set(BATCH_DIRS .)
endif()
string(REPLACE ":" ";" BATCH_DIRS "${BATCH_DIRS}")
foreach(dir IN LISTS BATCH_DIRS)
  file(GLOB_RECURSE found ${BUILD_DIR}/${dir}/unity_*.cxx)
  list(APPEND batches ${found})
endforeach()
list(FILTER batches INCLUDE REGEX "/Unity/unity_batch[0-9]+_cxx\\.cxx$")
set(problems)
set(checked 0)
foreach(batch IN LISTS batches)
  file(STRINGS ${batch} includes REGEX "^#include \"")
  list(LENGTH includes n)
  if(n LESS 2)
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  set(defined)
  set(index 0)
  foreach(inc IN LISTS includes)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" file "${inc}")
    math(EXPR index "${index} + 1")
    if(NOT EXISTS ${file})
      continue()
    endif()
    korvane_file_scope_names(${file} names alone)
    if(alone AND index LESS n)
      list(APPEND problems "${batch}: ${file} opens a namespace or defines a macro for the files after it")
    endif()
    foreach(name IN LISTS names)
      string(MD5 key "${name}")
      if(DEFINED _where_${key})
        list(APPEND problems "${batch}: \"${name}\" is defined in ${_where_${key}} and ${file}")
      else()
        set(_where_${key} ${file})
        list(APPEND defined ${key})
      endif()
    endforeach()
  endforeach()
  foreach(key IN LISTS defined)
    unset(_where_${key})
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n" text)
  message(FATAL_ERROR "Batches that no longer hold together (run cmake again to make them anew, "
                      "or give the helper a name of its own):\n${text}")
endif()
message(STATUS "${checked} batches checked")
