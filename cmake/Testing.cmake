include(GoogleTest)
# orvanta_test(NAME SOURCES a.cpp b.cpp LINKS lib... [PROPERTIES name value...]) builds one
# GoogleTest executable and registers each of its tests with ctest, with the given ctest
# properties besides the timeout (such as a RESOURCE_LOCK).
function(orvanta_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LINKS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LINKS} orvanta_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  # A DISABLED_ test is the child half of a test that needs a fresh process: its parent runs it
  # in one (tests/support/subprocess.hpp), so ctest neither runs nor lists it. Every
  # parameterised suite names its cases, so ctest lists them by those names alone, without the
  # printed parameter after them (GoogleTest prints a value it has no printer for as raw bytes).
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120 TEST_FILTER "-*DISABLED_*" NO_PRETTY_VALUES
                       PROPERTIES TIMEOUT 300 ${T_PROPERTIES})
endfunction()

# orvanta_jvm_environment(OUT): the environment a JVM that loads the library runs in, into OUT.
# The JVM is no sanitized program: under AddressSanitizer its runtime goes in first, with the
# C++ runtime whose exception functions it intercepts (the JVM itself links none); the JVM keeps
# the signals it uses itself, and its own allocations are no leaks of ours. (The ThreadSanitizer
# runtime cannot run beside the JVM's own threads and memory layout at all.)
function(orvanta_jvm_environment out)
  set(environment)
  if(ORVANTA_SANITIZE)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so OUTPUT_VARIABLE asan_runtime
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++.so.6 OUTPUT_VARIABLE cxx_runtime
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    list(APPEND environment LD_PRELOAD=${asan_runtime}:${cxx_runtime}
         ASAN_OPTIONS=detect_leaks=0:handle_segv=0:allow_user_segv_handler=1:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0)
  endif()
  set(${out} ${environment} PARENT_SCOPE)
endfunction()
