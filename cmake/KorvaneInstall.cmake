# What `cmake --install build --prefix <p>` puts where (Platform/InstallLayout.h
# finds it again at run time, relative to the running program):
#
#   bin/Korvane
#   libexec/korvane/korvane-mcp, korvane-duckdb
#   lib/korvane/       the extraction module and korvane-extract, which runs
#                      it, the multimodal library and the prebuilt llama.cpp
#                      and DuckDB libraries
#   share/korvane/     the resource folder (the build's Korvane_Korvane.bundle)
#   share/applications/korvane.desktop, share/metainfo/app.vesperinkorvane.Korvane.metainfo.xml,
#   share/icons/hicolor/{scalable,<n>x<n>}/apps/korvane.{svg,png}
#   share/doc/korvane/ copyright and changelog
#
# Every run path is relative to the program ($ORIGIN), so the tree works at
# any prefix; nothing points into the build or the source tree.
# (KORVANE_HELPERDIR and KORVANE_PRIVATE_LIBDIR are set before the
# subdirectories, whose own rules install the DuckDB and llama.cpp libraries
# and the extraction module.)
set(_bundle ${CMAKE_BINARY_DIR}/bin/Korvane_Korvane.bundle)

# The application icon at the hicolor sizes, drawn from the one SVG. The PNGs
# land in the build's resource folder (the window and the tray take the icon
# from there) and are installed into the hicolor theme as well.
set(KORVANE_ICON_SIZES 16 22 24 32 48 64 128 256 512)
set(_icon_svg ${PROJECT_SOURCE_DIR}/resources/icons/korvane.svg)
find_program(RSVG_CONVERT rsvg-convert)
if(RSVG_CONVERT)
  set(_pngs)
  foreach(size ${KORVANE_ICON_SIZES})
    set(_png ${_bundle}/icons/korvane-${size}.png)
    add_custom_command(OUTPUT ${_png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_bundle}/icons
      COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --keep-aspect-ratio ${_icon_svg} --output ${_png}
      DEPENDS ${_icon_svg}
      COMMENT "Drawing the ${size} px application icon" VERBATIM)
    list(APPEND _pngs ${_png})
    install(FILES ${_png} DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME korvane.png)
  endforeach()
  add_custom_target(korvane_icons ALL DEPENDS ${_pngs})
  add_dependencies(Korvane korvane_icons)
else()
  message(WARNING "rsvg-convert not found (run scripts/setup.sh): the application icon's PNG sizes are not drawn "
                  "and an install lacks them")
endif()
install(FILES ${_icon_svg} DESTINATION share/icons/hicolor/scalable/apps)

# Run paths of the installed programs.
set_target_properties(Korvane PROPERTIES INSTALL_RPATH "$ORIGIN/../${KORVANE_PRIVATE_LIBDIR}")
install(TARGETS Korvane RUNTIME DESTINATION bin)
install(TARGETS korvane-mcp RUNTIME DESTINATION ${KORVANE_HELPERDIR})

# An install that strips (cpack, cmake --install --strip) strips the prebuilt
# libraries in lib/korvane too, which install() copies as plain files.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    file(GLOB _korvane_libs \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${KORVANE_PRIVATE_LIBDIR}/*.so\")
    foreach(_lib \${_korvane_libs})
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${_lib}\" RESULT_VARIABLE _rc)
      if(NOT _rc EQUAL 0)
        message(FATAL_ERROR \"strip failed on \${_lib}\")
      endif()
    endforeach()
  endif()")

# The resource folder, with the desktop integration files where the desktop
# looks for them.
install(DIRECTORY ${_bundle}/ DESTINATION share/korvane USE_SOURCE_PERMISSIONS)
install(FILES ${PROJECT_SOURCE_DIR}/resources/korvane.desktop DESTINATION share/applications)
# An install straight into a prefix the desktop reads entries from
# ($XDG_DATA_DIRS, by default /usr/local/share and /usr/share) registers the
# korvane: handler in that folder's MIME cache, as a package's trigger would;
# the app then writes no entry of its own (KorvaneIntents). Staged installs
# (DESTDIR, cpack) and other prefixes are left alone: the package's trigger,
# or the app's own entry in the user's folder, registers them.
install(CODE "
  set(_share \"\${CMAKE_INSTALL_PREFIX}/share\")
  set(_dirs \"\$ENV{XDG_DATA_DIRS}\")
  if(_dirs STREQUAL \"\")
    set(_dirs \"/usr/local/share:/usr/share\")
  endif()
  string(REPLACE \":\" \";\" _dirs \"\${_dirs}\")
  get_filename_component(_real \"\${_share}\" REALPATH)
  set(_read_by_desktop OFF)
  foreach(_d \${_dirs})
    get_filename_component(_d \"\${_d}\" REALPATH)
    if(_d STREQUAL _real)
      set(_read_by_desktop ON)
    endif()
  endforeach()
  if(\"\$ENV{DESTDIR}\" STREQUAL \"\" AND _read_by_desktop)
    find_program(_udd update-desktop-database PATHS /usr/bin /bin NO_DEFAULT_PATH)
    if(NOT _udd)
      message(FATAL_ERROR \"update-desktop-database not found (package desktop-file-utils): \"
                          \"the korvane: handler cannot be registered in \${_share}/applications\")
    endif()
    message(STATUS \"Registering the korvane: handler in \${_share}/applications/mimeinfo.cache\")
    execute_process(COMMAND \${_udd} \"\${_share}/applications\" RESULT_VARIABLE _rc)
    if(NOT _rc EQUAL 0)
      message(FATAL_ERROR \"update-desktop-database failed on \${_share}/applications\")
    endif()
  endif()")
# (The metainfo and the package's documents: cmake/KorvanePackage.cmake.)

# Everything an install copies, for building just that (scripts/package.sh).
add_custom_target(korvane_installed)
foreach(_t Korvane korvane-mcp korvane-duckdb korvane-extract korvane_extraction korvane_mtmd korvane_resources korvane_icons)
  if(TARGET ${_t})
    add_dependencies(korvane_installed ${_t})
  endif()
endforeach()
