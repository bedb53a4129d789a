# lumovka_add_test(<name> SOURCES <files...> [LIBS <targets...>]
#                  [SANDBOX] [XVFB] [KEYRING] [TIMEOUT <seconds>] [LABELS <labels...>])
#
# Builds a QtTest executable and registers it with CTest, run through
# tests/harness/run-test.sh, which gives every test its own HOME, XDG folders,
# temporary folder and runtime folder, and optionally:
#   SANDBOX  a private lumovka-sandbox instance; its addresses arrive as the
#            usual LUMOVKA_* configuration variables plus LUMOVKA_SANDBOX_BASE
#   XVFB     a private X server (otherwise QT_QPA_PLATFORM=offscreen)
#   KEYRING  a private D-Bus session with an unlocked gnome-keyring
#            (otherwise DBUS_SESSION_BUS_ADDRESS=disabled:)
function(lumovka_add_test name)
  cmake_parse_arguments(T "SANDBOX;XVFB;KEYRING" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/common)
  set(opts)
  if(T_SANDBOX)
    list(APPEND opts --sandbox)
  endif()
  if(T_XVFB)
    list(APPEND opts --xvfb)
  endif()
  if(T_KEYRING)
    list(APPEND opts --keyring)
  endif()
  add_test(NAME ${name}
           COMMAND ${CMAKE_SOURCE_DIR}/tests/harness/run-test.sh ${opts} -- $<TARGET_FILE:${name}>)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "LUMOVKA_SANDBOX_BIN=$<TARGET_FILE:lumovka-sandbox>;LUMOVKA_BUILD_DIR=${CMAKE_BINARY_DIR};LUMOVKA_SOURCE_DIR=${CMAKE_SOURCE_DIR};LUMOVKA_FIXTURES=${CMAKE_SOURCE_DIR}/../shared/fixtures;ASAN_OPTIONS=detect_leaks=0:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
  if(T_SANDBOX)
    add_dependencies(${name} lumovka-sandbox)
  endif()
endfunction()

# An end-to-end road: a Python script driving the real application through
# the accessibility bus (tests/e2e/lumovka_e2e.py). Roads hold one lock, as
# two apps on the bus at once lose each other.
#   lumovka_add_road(<name> <script> [TIMEOUT s])
function(lumovka_add_road name script)
  cmake_parse_arguments(R "" "TIMEOUT" "" ${ARGN})
  if(NOT R_TIMEOUT)
    set(R_TIMEOUT 180)
  endif()
  add_test(NAME ${name} COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/${script})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${R_TIMEOUT} LABELS e2e RESOURCE_LOCK accessibility_bus_app
    ENVIRONMENT "LUMOVKA_APP=$<TARGET_FILE:lumovka>;LUMOVKA_SANDBOX_BIN=$<TARGET_FILE:lumovka-sandbox>;LUMOVKA_BUILD_DIR=${CMAKE_BINARY_DIR}")
endfunction()
