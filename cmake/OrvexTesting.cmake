# orvex_test(NAME LABEL label SOURCES ... LIBS ... [QT] [ENVIRONMENT NAME=value ...])
# One GoogleTest executable per subsystem or layer, registered with CTest and labelled.
# QT tests run on the offscreen platform. Every test runs with the test binary's folder
# as its working directory; tests that touch files make their own temporary folder.
# ENVIRONMENT sets variables for the executable's tests, in place of the shared ones of the same name.
find_package(GTest REQUIRED)
include(GoogleTest)

set(ORVEX_TEST_ENV
  "QT_QPA_PLATFORM=offscreen"
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
  "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
  "ORVEX_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
  "ORVEX_PROGRAM_DIR=${ORVEX_PROGRAM_DIR}")

function(orvex_test name)
  cmake_parse_arguments(ARG "QT" "LABEL" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  set(environment ${ORVEX_TEST_ENV})
  foreach(setting IN LISTS ARG_ENVIRONMENT)
    string(REGEX REPLACE "=.*" "" variable "${setting}")
    list(FILTER environment EXCLUDE REGEX "^${variable}=")
    list(APPEND environment "${setting}")
  endforeach()
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_compile_definitions(${name} PRIVATE
    ORVEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    ORVEX_PROGRAM_DIR="${ORVEX_PROGRAM_DIR}"
    ORVEX_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # NO_PRETTY_VALUES: a parameterised test is named by its suffix (the suite's name generator, else
  # its index), never by the printed parameter, whose raw bytes change from build to build.
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    NO_PRETTY_VALUES
    PROPERTIES LABELS "${ARG_LABEL}")
  # The environment is set once the tests are discovered, from a file of its own: passed through the
  # discovery's PROPERTIES, a list keeps only its first entry.
  set(environment_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake")
  file(WRITE "${environment_file}"
       "set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT [==[${environment}]==])\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${environment_file}")
endfunction()
