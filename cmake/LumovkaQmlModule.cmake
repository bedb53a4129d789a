# lumovka_qml_module(<target> URI <Lumovka.X> [SOURCES <files...>] [RESOURCES <files...>])
#
# The one way a folder under src/ becomes a QML module: a static library
# <target> built from the folder's *.cpp/*.h, with qml/*.qml as the module's
# QML files, C++ types registered through QML_ELEMENT/QML_SINGLETON, and a
# static plugin that every program linking <target> imports automatically,
# so `import Lumovka.X` works in the app, the CLI, the tests and benchmarks.
# SOURCES names the module's C++ files where the folder also builds other
# libraries (playback keeps its engine apart from its screen).
function(lumovka_qml_module target)
  cmake_parse_arguments(M "" "URI" "SOURCES;RESOURCES" ${ARGN})
  string(REPLACE "." "/" uri_path "${M_URI}")
  string(REPLACE "." "_" plugin_class "${M_URI}")
  add_library(${target} STATIC)
  if(M_SOURCES)
    set(sources ${M_SOURCES})
  else()
    file(GLOB sources RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS *.cpp *.h)
  endif()
  file(GLOB qml_files RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS qml/*.qml)
  # The sanitizer build checks the C++ side; its QML is compiled when loaded
  # instead of ahead of time, which halves that build's compile time.
  set(cachegen_option "")
  if(LUMOVKA_SANITIZE)
    set(cachegen_option NO_CACHEGEN)
  endif()
  qt_add_qml_module(${target}
    ${cachegen_option}
    URI ${M_URI}
    VERSION 1.0
    RESOURCE_PREFIX /qt/qml
    OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/qml/${uri_path}
    QML_FILES ${qml_files}
    RESOURCES ${M_RESOURCES}
    SOURCES ${sources}
  )
  target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  set(import_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_import.cpp)
  file(CONFIGURE OUTPUT ${import_file} CONTENT
       "// Generated: pulls in the static QML plugin of \"${M_URI}\".\n#include <QtQml/qqmlextensionplugin.h>\n\nQ_IMPORT_QML_PLUGIN(${plugin_class}Plugin)\n")
  target_link_libraries(${target} INTERFACE ${target}plugin)
  target_sources(${target} INTERFACE ${import_file})
endfunction()
