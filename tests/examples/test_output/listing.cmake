# cmake -DCTEST=... -DBUILD_DIR=... -DSELF=... -P listing.cmake: the test list of the build, as
# `ctest -N` shows it, names every test by words. No line shows the raw bytes that GoogleTest
# prints for a parameter it has no printer for ("16-byte object <C0-FC ...>": they hold
# pointers, differ from run to run and run a line to hundreds of characters), and no case of
# a parameterised suite goes by its bare index ("/3"), which says nothing of what it tries.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${CTEST} -N WORKING_DIRECTORY ${BUILD_DIR}
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ctest -N in ${BUILD_DIR} failed (${status}):\n${errors}")
endif()
# Listing only reads the build's test files and runs no test, this one included; a listing
# without this test is not the build's own.
string(FIND "${listing}" ": ${SELF}\n" self)
if(self EQUAL -1)
  message(FATAL_ERROR "ctest -N in ${BUILD_DIR} does not list ${SELF}:\n${listing}")
endif()

set(faults)
string(REGEX MATCHALL "[^\n]*-byte object[^\n]*" raw "${listing}")
if(raw)
  list(JOIN raw "\n" lines)
  list(APPEND faults "tests that show a parameter's raw bytes (give the suite a name generator or the parameter a PrintTo):\n${lines}")
endif()
string(REGEX MATCHALL "Test +#[0-9]+: [^\n]*/[0-9]+\n" indexed "${listing}")
if(indexed)
  string(REPLACE "\n" "" indexed "${indexed}")
  list(JOIN indexed "\n" lines)
  list(APPEND faults "cases known by their index alone (give the suite a name generator):\n${lines}")
endif()
if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "${text}")
endif()
