include(GoogleTest)

# vcx_add_test(NAME name SOURCES ... [LIBS ...] [SANITIZE address thread] [TIMEOUT s]
#              [RESOURCE_LOCK name])
#
# A normal build registers every test. A sanitizer build (VCX_SANITIZE) registers only the
# tests that list that sanitizer, so parsers of outside input run under ASan and threaded
# code under TSan without building and running the whole suite three times.
function(vcx_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT;RESOURCE_LOCK" "SOURCES;LIBS;SANITIZE;LABELS" ${ARGN})
  if(VCX_SANITIZE AND NOT VCX_SANITIZE IN_LIST T_SANITIZE)
    return()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${T_NAME} ${T_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/SanitizerOptions.cpp)
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main vcx_test_support)
  # One label, the program's name, so ctest's summary groups by program. Folders and
  # sanitizer options reach the tests through the support library, not the environment:
  # gtest_discover_tests cannot carry a multi-valued ENVIRONMENT.
  # RESOURCE_LOCK keeps the tests of every program naming the same resource from running at
  # the same time (tests that end processes by their executable name, for example).
  set(lock)
  if(T_RESOURCE_LOCK)
    set(lock RESOURCE_LOCK ${T_RESOURCE_LOCK})
  endif()
  # NO_PRETTY_VALUES: a table's row is named by its index or its own name, never by the bytes
  # of its value, which change from build to build.
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS ${T_NAME} ${lock})
endfunction()

# vcx_add_display_test(NAME name SCRIPT file [ARGS ...] SHOTS variable folder [TIMEOUT s]
#                      [LABELS ...] [RESOURCE_LOCK name])
#
# A Python test that drives real programs under Xvfb (normal build only: the display tests
# exercise the programs, not the sanitizers). It finds the programs through VCX_BIN_DIR and
# writes its screenshots to <build>/folder, named to it by the variable SHOTS gives.
function(vcx_add_display_test)
  cmake_parse_arguments(T "" "NAME;SCRIPT;TIMEOUT;RESOURCE_LOCK" "ARGS;SHOTS;LABELS" ${ARGN})
  if(VCX_SANITIZE)
    return()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 180)
  endif()
  list(GET T_SHOTS 0 shots_variable)
  list(GET T_SHOTS 1 shots_folder)
  add_test(NAME ${T_NAME} COMMAND python3 ${T_SCRIPT} ${T_ARGS})
  set(lock)
  if(T_RESOURCE_LOCK)
    set(lock RESOURCE_LOCK ${T_RESOURCE_LOCK})
  endif()
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT} LABELS "xvfb;${T_LABELS}" ${lock}
    ENVIRONMENT "VCX_BIN_DIR=${CMAKE_BINARY_DIR}/bin;${shots_variable}=${CMAKE_BINARY_DIR}/${shots_folder}")
endfunction()
