# What every library target of the project gives the targets that link it, so that a project
# which adds this one as a subdirectory links a layer with one line and nothing else: the
# include root (sources include from the project root: #include "tools/log/logger.hpp"), the
# generated headers, C++20 and the definitions the headers are compiled with.
function(orvanta_usage_requirements name)
  get_target_property(kind ${name} TYPE)
  set(scope PUBLIC)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope}
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}> $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/generated>)
  target_compile_features(${name} ${scope} cxx_std_20)
  target_compile_definitions(${name} ${scope} SPDLOG_FMT_EXTERNAL BOOST_ASIO_NO_DEPRECATED)
endfunction()

# orvanta_layer(NAME DIR [LINKS ...]) builds one layer: every .cpp under DIR, except the
# folders listed in EXCLUDE, into a static, position-independent library. LINKS are its
# dependencies, passed on to whoever links the layer.
function(orvanta_layer name)
  cmake_parse_arguments(L "" "" "LINKS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(ex IN LISTS L_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${ex}/")
  endforeach()
  if(NOT sources)
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${L_LINKS})
  else()
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC ${L_LINKS})
  endif()
  orvanta_usage_requirements(${name})
  set_property(GLOBAL APPEND PROPERTY ORVANTA_LAYER_TARGETS ${name})
endfunction()
