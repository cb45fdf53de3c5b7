# libclassic_orvanta.so: every layer linked in whole; only the public faces are exported.
#
# The layers go in as their object files rather than as archives: every object is wanted, and
# `--exclude-libs,ALL` then keeps local whatever a static archive of a dependency would bring
# without touching our own faces. The version script lists those faces; everything else, the
# template code of Boost, spdlog and fmt instantiated in our objects included, stays local.
get_property(layer_targets GLOBAL PROPERTY ORVANTA_LAYER_TARGETS)
# The catalogue's generator writes the version script (and the expected export list beside it).
set(ORVANTA_EXPORT_MAP ${ORVANTA_CATALOGUE_DIR}/classic_orvanta.map)
add_library(classic_orvanta SHARED ${PROJECT_SOURCE_DIR}/cmake/library_info.cpp)
add_dependencies(classic_orvanta orvanta_catalogue)
set_target_properties(classic_orvanta PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
                                                 LINK_DEPENDS ${ORVANTA_EXPORT_MAP})
foreach(t IN LISTS layer_targets)
  get_target_property(kind ${t} TYPE)
  if(kind STREQUAL "STATIC_LIBRARY")
    target_sources(classic_orvanta PRIVATE $<TARGET_OBJECTS:${t}>)
  endif()
  # The usual link after the objects brings in each layer's own dependencies.
  target_link_libraries(classic_orvanta PRIVATE ${t})
endforeach()
# Every symbol is resolved inside the library or its dependencies; not so under clang's
# sanitizers, whose runtime only an executable links.
if(NOT (ORVANTA_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang"))
  target_link_options(classic_orvanta PRIVATE -Wl,--no-undefined)
endif()
target_link_options(classic_orvanta PRIVATE -Wl,--exclude-libs,ALL -Wl,--version-script=${ORVANTA_EXPORT_MAP})
# A program linked to the library alone finds the public headers through it: in the build tree
# where they stand and are generated, once installed in their one folder (cmake/Install.cmake).
include(GNUInstallDirs)
target_link_libraries(classic_orvanta INTERFACE $<BUILD_INTERFACE:classic_orvanta_headers>)
target_include_directories(classic_orvanta INTERFACE
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/classic_orvanta>)
