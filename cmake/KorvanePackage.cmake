# The Debian package (scripts/package.sh runs `cpack -G DEB` in the build):
# the install of cmake/KorvaneInstall.cmake under /usr, with the prebuilt
# DuckDB and llama.cpp libraries inside it in /usr/lib/korvane. The
# dependencies on the libraries the programs link come from dpkg-shlibdeps;
# the ones below are what they load or run without linking it.
set(KORVANE_PACKAGE_MAINTAINER "Korvane developers <korvane@example.org>" CACHE STRING
  "Maintainer field of the Debian package and its changelog")
set(KORVANE_PROJECT_LICENSE "LicenseRef-proprietary" CACHE STRING
  "SPDX licence expression of Korvane, for the AppStream metainfo")
# AppStream takes screenshots as web addresses only; the pictures are
# packaging/screenshots/ of this repository, to be published under this base.
set(KORVANE_SCREENSHOT_BASE_URL "https://korvane.invalid/screenshots" CACHE STRING
  "Web address under which packaging/screenshots/ is published")

set(_pkg ${CMAKE_BINARY_DIR}/packaging)
configure_file(${PROJECT_SOURCE_DIR}/packaging/app.vesperinkorvane.Korvane.metainfo.xml.in ${_pkg}/app.vesperinkorvane.Korvane.metainfo.xml @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${_pkg}/changelog @ONLY)
# Debian wants the changelog compressed, reproducibly (no name, no time).
add_custom_command(OUTPUT ${_pkg}/changelog.gz
  COMMAND gzip -9nf -k ${_pkg}/changelog
  DEPENDS ${_pkg}/changelog
  COMMENT "Compressing the package's changelog" VERBATIM)
add_custom_target(korvane_package_docs ALL DEPENDS ${_pkg}/changelog.gz)

install(FILES ${_pkg}/app.vesperinkorvane.Korvane.metainfo.xml DESTINATION share/metainfo)
install(FILES ${_pkg}/changelog.gz ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION share/doc/korvane)
set(_licenses)
foreach(_lic
    "${PROJECT_SOURCE_DIR}/third_party/duckdb/node_modules/@duckdb/node-bindings-linux-x64/LICENSE|LICENSE.duckdb"
    "${PROJECT_SOURCE_DIR}/third_party/llama/node_modules/@node-llama-cpp/linux-x64/LICENSE|LICENSE.node-llama-cpp")
  string(REPLACE "|" ";" _lic "${_lic}")
  list(GET _lic 0 _from)
  list(GET _lic 1 _to)
  if(EXISTS ${_from})
    install(FILES ${_from} DESTINATION share/doc/korvane/licenses RENAME ${_to})
  endif()
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Korvane")
set(CPACK_PACKAGE_CONTACT "${KORVANE_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "private local index of your files")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Korvane keeps a private index of your files in one SQLite database on
your computer and makes them searchable by name, content and meaning.
Outside AI assistants you allow read what you shared through its MCP
server, korvane-mcp. Nothing leaves the machine unless you connect a
service.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# Loaded or run, not linked: the QML modules the views import, the platform
# plug-ins (X11 in libqt6gui6, SVG in libqt6svg6 are linked anyway), the data
# the readers use (WordNet, the OCR language, the OpenCV cascades), the
# fonts, the studio's script sandbox, and the tool that keeps the korvane:
# handler in the MIME cache (its trigger runs on this package's entry).
set(_runtime
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-window qml6-module-qtquick-templates qml6-module-qtquick-dialogs
  qml6-module-qtquick-shapes qml6-module-qtquick-pdf qml6-module-qtwebengine
  qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtqml-workerscript
  qml6-module-qt-labs-platform qml6-module-qt-labs-folderlistmodel
  qt6-image-formats-plugins
  wordnet-base tesseract-ocr-eng opencv-data
  fonts-inter fonts-jetbrains-mono
  bubblewrap desktop-file-utils)
string(REPLACE ";" ", " CPACK_DEBIAN_PACKAGE_DEPENDS "${_runtime}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "xdg-utils, libgl1-mesa-dri, ffmpegthumbnailer, python3-venv, python3-pandas, python3-matplotlib, python3-openpyxl, rclone, fuse3, gnome-keyring")
include(CPack)
add_dependencies(korvane_installed korvane_package_docs)
