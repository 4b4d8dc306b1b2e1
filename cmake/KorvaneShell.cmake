# The shell's build-time pieces for korvane_model.
# Bundles the symbol icons into korvane_model's resources: every icon named in
# Theme/symbols.json is copied from the pinned lucide package (tools/icons,
# installed by scripts/setup.sh) and compiled in under :/Korvane/symbols/.
# A missing package only leaves the icons out; the app reports that at start.
set(_symbols_map ${PROJECT_SOURCE_DIR}/Theme/symbols.json)
set(_lucide ${PROJECT_SOURCE_DIR}/tools/icons/node_modules/lucide-static)
set(_out ${CMAKE_BINARY_DIR}/symbols)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_symbols_map})
file(READ ${_symbols_map} _json)
string(JSON _count LENGTH "${_json}")
math(EXPR _last "${_count} - 1")
set(_files)
set(_missing)
foreach(i RANGE ${_last})
  string(JSON _key MEMBER "${_json}" ${i})
  if(_key MATCHES "^_")
    continue()
  endif()
  string(JSON _icon GET "${_json}" "${_key}")
  if(EXISTS ${_lucide}/icons/${_icon}.svg)
    configure_file(${_lucide}/icons/${_icon}.svg ${_out}/${_icon}.svg COPYONLY)
    list(APPEND _files ${_out}/${_icon}.svg)
  else()
    list(APPEND _missing ${_icon})
  endif()
endforeach()
list(REMOVE_DUPLICATES _files)
if(_missing)
  message(WARNING "Symbol icons not found (run scripts/setup.sh): ${_missing}")
endif()
configure_file(${_symbols_map} ${_out}/symbols.json COPYONLY)
list(APPEND _files ${_out}/symbols.json)
if(EXISTS ${_lucide}/LICENSE)
  configure_file(${_lucide}/LICENSE ${_out}/LICENSE COPYONLY)
  list(APPEND _files ${_out}/LICENSE)
endif()
qt_add_resources(korvane_model korvane_symbols PREFIX /Korvane/symbols BASE ${_out} FILES ${_files})

# Last place the app looks for its resource folder: this source tree's
# resources/ (a development convenience; installs ship share/korvane).
target_compile_definitions(korvane_model PRIVATE
  KORVANE_SOURCE_RESOURCES="${PROJECT_SOURCE_DIR}/resources")
