# The application's resource folder beside the programs (build/bin/
# Korvane_Korvane.bundle, found by ResourceBundle): a copy of resources/ plus
# the browser bundles of the studio's chart and map libraries, taken from the
# pinned npm packages in tools/web (installed by scripts/setup.sh). A missing
# package leaves its library out; the chart or map then reports it is missing.
set(_bundle ${CMAKE_BINARY_DIR}/bin/Korvane_Korvane.bundle)
set(_npm ${PROJECT_SOURCE_DIR}/tools/web/node_modules)
# source inside tools/web/node_modules  →  name inside the bundle's web/ folder
set(_web_libs
  "d3/dist/d3.min.js|d3.min.js"
  "d3/LICENSE|LICENSE.d3"
  "maplibre-gl/dist/maplibre-gl.mjs|maplibre-gl.mjs"
  "maplibre-gl/dist/maplibre-gl-worker.mjs|maplibre-gl-worker.mjs"
  "maplibre-gl/dist/maplibre-gl.css|maplibre-gl.css"
  "maplibre-gl/LICENSE.txt|LICENSE.maplibre-gl"
  "deck.gl/dist.min.js|deck.min.js"
  "deck.gl/LICENSE|LICENSE.deck.gl"
  "h3-js/dist/h3-js.umd.js|h3-js.js"
  "h3-js/LICENSE|LICENSE.h3-js")

file(GLOB_RECURSE _resource_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/*)
set(_commands)
set(_depends ${_resource_files})
set(_missing)
foreach(_pair ${_web_libs})
  string(REPLACE "|" ";" _pair "${_pair}")
  list(GET _pair 0 _from)
  list(GET _pair 1 _to)
  if(EXISTS ${_npm}/${_from})
    list(APPEND _commands COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_npm}/${_from} ${_bundle}/web/${_to})
    list(APPEND _depends ${_npm}/${_from})
  else()
    list(APPEND _missing ${_from})
  endif()
endforeach()
if(_missing)
  message(WARNING "Chart and map libraries not found (run scripts/setup.sh): ${_missing}")
endif()
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/resources.stamp
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/resources ${_bundle}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_bundle}/web
  ${_commands}
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/resources.stamp
  DEPENDS ${_depends}
  COMMENT "Copying the application's resources")
add_custom_target(korvane_resources ALL DEPENDS ${CMAKE_BINARY_DIR}/resources.stamp)
