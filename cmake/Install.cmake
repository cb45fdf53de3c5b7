# The installed package: what an application outside this tree builds and runs against, laid
# out under the chosen prefix the way Debian's tools look for it (GNUInstallDirs):
#   <libdir>/libclassic_orvanta.so.1.6.0.419, its SONAME link .so.1 and the development link .so
#   <includedir>/classic_orvanta/        the public headers side by side, as they stand
#   <libdir>/cmake/classic_orvanta/      the CMake package: config, version file, imported targets
#   <libdir>/pkgconfig/classic_orvanta.pc
#   <datadir>/java/classic_orvanta.jar   the Java classes over the library's natives
#   <bindir>/orvanta-emulator            to try an application without a register
# Every file names the prefix relative to its own place, so the prefix may be moved whole.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ORVANTA_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/classic_orvanta)
set(ORVANTA_HEADER_DIR ${CMAKE_INSTALL_INCLUDEDIR}/classic_orvanta)
foreach(dir CMAKE_INSTALL_LIBDIR CMAKE_INSTALL_INCLUDEDIR CMAKE_INSTALL_BINDIR CMAKE_INSTALL_DATADIR)
  if(IS_ABSOLUTE ${${dir}})
    message(FATAL_ERROR "${dir} must be relative to the prefix for the package to stay relocatable")
  endif()
endforeach()

# The installed library has no runpath: it needs nothing outside the system's library path.
install(TARGETS classic_orvanta EXPORT classic_orvanta_targets LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS orvanta-emulator RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install_jar(classic_orvanta_jar DESTINATION ${CMAKE_INSTALL_DATADIR}/java)

# The public headers include one another by bare file name, so they serve unchanged from one
# folder. The generated parts are those the exported class's header and the C header include;
# the JSON-RPC entry point's header needs Boost.JSON's headers beside them.
install(FILES ${PROJECT_SOURCE_DIR}/classic/classic_interface.h ${PROJECT_SOURCE_DIR}/texts/driver_exception.hpp
              ${PROJECT_SOURCE_DIR}/bindings/jsonrpc/json_rpc.h
              ${ORVANTA_CATALOGUE_DIR}/enums.inc ${ORVANTA_CATALOGUE_DIR}/interface_constants.inc
              ${ORVANTA_CATALOGUE_DIR}/interface_operations.inc ${ORVANTA_CATALOGUE_DIR}/interface_properties.inc
              ${PROJECT_SOURCE_DIR}/bindings/c/classic_interface_c.h ${ORVANTA_CATALOGUE_DIR}/classic_interface_c_functions.inc
        DESTINATION ${ORVANTA_HEADER_DIR})

install(EXPORT classic_orvanta_targets NAMESPACE classic_orvanta:: DESTINATION ${ORVANTA_PACKAGE_DIR}
        FILE classic_orvanta-targets.cmake)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/classic_orvanta-config.cmake.in
  ${PROJECT_BINARY_DIR}/package/classic_orvanta-config.cmake INSTALL_DESTINATION ${ORVANTA_PACKAGE_DIR}
  NO_SET_AND_CHECK_MACRO)
# Any 1.x from this one on serves an application written for it; 2 is another interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/classic_orvanta-config-version.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/classic_orvanta-config.cmake
              ${PROJECT_BINARY_DIR}/package/classic_orvanta-config-version.cmake
        DESTINATION ${ORVANTA_PACKAGE_DIR})

# pkg-config finds the prefix from the folder the .pc file lies in.
file(RELATIVE_PATH ORVANTA_PC_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" ORVANTA_PC_PREFIX ${ORVANTA_PC_PREFIX})
configure_file(${PROJECT_SOURCE_DIR}/cmake/classic_orvanta.pc.in ${PROJECT_BINARY_DIR}/package/classic_orvanta.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/package/classic_orvanta.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
