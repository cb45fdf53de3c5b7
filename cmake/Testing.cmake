include(GoogleTest)
# orvanta_test(NAME SOURCES a.cpp b.cpp LINKS lib... [PROPERTIES name value...]) builds one
# GoogleTest executable and registers each of its tests with ctest, with the given ctest
# properties besides the timeout (such as a RESOURCE_LOCK).
function(orvanta_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LINKS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LINKS} orvanta_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  # A DISABLED_ test is the child half of a test that needs a fresh process: its parent runs it
  # in one (tests/support/subprocess.hpp), so ctest neither runs nor lists it.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 TEST_FILTER "-*DISABLED_*" PROPERTIES TIMEOUT 300 ${T_PROPERTIES})
endfunction()
