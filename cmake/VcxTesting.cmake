include(GoogleTest)

# vcx_add_test(NAME name SOURCES ... [LIBS ...] [SANITIZE address thread] [LABELS ...])
#
# A normal build registers every test. A sanitizer build (VCX_SANITIZE) registers only the
# tests that list that sanitizer, so parsers of outside input run under ASan and threaded
# code under TSan without building and running the whole suite three times.
function(vcx_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;SANITIZE;LABELS" ${ARGN})
  if(VCX_SANITIZE AND NOT VCX_SANITIZE IN_LIST T_SANITIZE)
    return()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main vcx_test_support)
  set(labels ${T_LABELS} ${T_NAME})
  if(VCX_SANITIZE)
    list(APPEND labels ${VCX_SANITIZE})
  endif()
  set(environment
    "VCX_BIN_DIR=${CMAKE_BINARY_DIR}/bin"
    "VCX_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    "TSAN_OPTIONS=halt_on_error=1 second_deadlock_stack=1"
    "ASAN_OPTIONS=detect_leaks=1"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${labels}" ENVIRONMENT "${environment}")
endfunction()
