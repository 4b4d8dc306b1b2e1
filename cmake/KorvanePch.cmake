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

# korvane_reuse_precompiled(<target> <from>): <target> uses <from>'s
# precompiled header (the two are compiled with the same options).
function(korvane_reuse_precompiled target from)
  if(KORVANE_PRECOMPILED_HEADERS)
    target_precompile_headers(${target} REUSE_FROM ${from})
  endif()
endfunction()
