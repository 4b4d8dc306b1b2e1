# Precompiled headers: the Qt and standard headers that most sources include
# are parsed once per library instead of once per source file.
# KORVANE_PRECOMPILED_HEADERS=OFF builds without them (to check that every
# source includes what it uses).
option(KORVANE_PRECOMPILED_HEADERS "Precompile the common headers" ON)

# korvane_precompile(<target> <header>): <target>'s C++ sources are compiled
# with <header> (relative to the source tree) precompiled.
function(korvane_precompile target header)
  if(KORVANE_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} PRIVATE
      "$<$<COMPILE_LANGUAGE:CXX>:${PROJECT_SOURCE_DIR}/${header}>")
  endif()
endfunction()

# The one precompiled cmake/pch/Core.h of all the application's libraries:
# a library of no code, made here in the top folder so that it is compiled
# with the options every library has. It is built with Qt Core's definitions
# only; the further Qt modules and the definitions of a library change nothing
# the header includes, so GCC takes it for each of them (-Winvalid-pch, on
# with every precompiled header, says so when it does not).
if(KORVANE_PRECOMPILED_HEADERS)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/korvane_core_pch.cpp CONTENT "")
  add_library(korvane_core_pch OBJECT ${CMAKE_BINARY_DIR}/korvane_core_pch.cpp)
  target_link_libraries(korvane_core_pch PRIVATE Qt6::Core)
  target_precompile_headers(korvane_core_pch PRIVATE
    "$<$<COMPILE_LANGUAGE:CXX>:${PROJECT_SOURCE_DIR}/cmake/pch/Core.h>")
  # No moc files: an empty list of them would load the header once more.
  set_target_properties(korvane_core_pch PROPERTIES AUTOMOC OFF)
endif()

# korvane_share_core_pch(<target>): <target>'s C++ sources are compiled with
# that precompiled header instead of precompiling it again.
function(korvane_share_core_pch target)
  if(KORVANE_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} REUSE_FROM korvane_core_pch)
  endif()
endfunction()

# korvane_reuse_precompiled(<target> <from>): <target> uses <from>'s
# precompiled header (the two are compiled with the same options).
function(korvane_reuse_precompiled target from)
  if(KORVANE_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} REUSE_FROM ${from})
  endif()
endfunction()

# korvane_moc_without_pch(<target>): <target>'s list of moc files, made in the
# calling folder, is compiled without the precompiled header. Each moc file
# includes the header it is for, and where there are none (most test programs,
# the QML modules, the test support library) loading the header was all that
# compile did (about 2 s each).
function(korvane_moc_without_pch target)
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
    TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()
