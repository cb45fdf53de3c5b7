# libclassic_orvanta.so: every layer linked in whole; only the public faces are exported
# (the default visibility is hidden).
get_property(layer_targets GLOBAL PROPERTY ORVANTA_LAYER_TARGETS)
add_library(classic_orvanta SHARED ${PROJECT_SOURCE_DIR}/cmake/library_info.cpp)
set_target_properties(classic_orvanta PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
foreach(t IN LISTS layer_targets)
  get_target_property(kind ${t} TYPE)
  if(kind STREQUAL "STATIC_LIBRARY")
    target_link_libraries(classic_orvanta PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${t}>")
  else()
    target_link_libraries(classic_orvanta PRIVATE ${t})
  endif()
endforeach()
target_link_options(classic_orvanta PRIVATE -Wl,--no-undefined)
