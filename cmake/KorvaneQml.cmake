# The application's QML modules: Theme/ is Korvane.Theme (the shared look) and
# each folder of Screens/ is the feature module Korvane.<Folder>. A module is a
# static library holding its compiled QML and its qmldir under
# :/Korvane/<Name>/, which the engine finds through the import path qrc:/. None
# has C++ types of its own (those are Korvane.Shell's), so none needs a plugin:
# linking the library is enough. The build folder holds every module the same
# way (Korvane/<Name>/qmldir and its files), which is where qmlcachegen and
# qmllint resolve the imports between them.

# The C++ that qmlcachegen makes of the QML files includes the same Qt QML
# headers in every module: they are precompiled once, in a library of no code
# compiled with the modules' options (see cmake/KorvanePch.cmake).
if(KORVANE_PRECOMPILED_HEADERS)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/korvane_qml_pch.cpp CONTENT "")
  add_library(korvane_qml_pch OBJECT ${CMAKE_BINARY_DIR}/korvane_qml_pch.cpp)
  target_link_libraries(korvane_qml_pch PRIVATE Qt6::Qml)
  korvane_precompile(korvane_qml_pch cmake/pch/Qml.h)
  set_target_properties(korvane_qml_pch PROPERTIES AUTOMOC OFF)
endif()

# korvane_qml_module(<Name>): the QML files of the calling folder (and the
# JavaScript libraries they import) become the module Korvane.<Name>; the
# global property KORVANE_QML_MODULES lists the libraries, for the executable
# to link.
function(korvane_qml_module name)
  file(GLOB qml RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qml ${CMAKE_CURRENT_SOURCE_DIR}/*.js)
  string(TOLOWER "korvane_qml_${name}" target)
  set(QT_QML_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  qt_add_library(${target} STATIC)
  qt_add_qml_module(${target}
    URI Korvane.${name}
    VERSION 1.0
    NO_PLUGIN
    QML_FILES ${qml})
  target_link_libraries(${target} PRIVATE Qt6::Quick)
  # Each QML file compiles to a C++ file of its own namespace; compiled in
  # batches they share the parse of Qt's headers.
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  # The module's library and its cache loader use the QML headers precompiled
  # above; their moc lists, empty as the modules have no C++ types, are
  # compiled without them.
  foreach(t ${target} ${target}_qmlcache)
    if(TARGET ${t})
      korvane_reuse_precompiled(${t} korvane_qml_pch)
      korvane_moc_without_pch(${t})
    endif()
  endforeach()
  # The views use Korvane.Shell's types: compile them against its description.
  add_dependencies(${target} korvane_model)
  set_property(GLOBAL APPEND PROPERTY KORVANE_QML_MODULES ${target})
endfunction()
