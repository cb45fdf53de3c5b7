# libclassic_orvanta.so: every layer linked in whole; only the public faces are exported
# (the default visibility is hidden).
get_property(layer_targets GLOBAL PROPERTY ORVANTA_LAYER_TARGETS)
add_library(classic_orvanta SHARED ${PROJECT_SOURCE_DIR}/cmake/library_info.cpp)
add_dependencies(classic_orvanta orvanta_catalogue)
set_target_properties(classic_orvanta PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
set(whole_archives "")
foreach(t IN LISTS layer_targets)
  get_target_property(kind ${t} TYPE)
  if(kind STREQUAL "STATIC_LIBRARY")
    list(APPEND whole_archives "$<TARGET_FILE:${t}>")
  endif()
  # The usual link after the whole archives brings in each layer's own dependencies.
  target_link_libraries(classic_orvanta PRIVATE ${t})
endforeach()
if(whole_archives)
  list(JOIN whole_archives "," archive_list)
  target_link_options(classic_orvanta PRIVATE "LINKER:--whole-archive,${archive_list},--no-whole-archive")
endif()
# Every symbol is resolved inside the library or its dependencies; not so under clang's
# sanitizers, whose runtime only an executable links.
if(NOT (ORVANTA_FUZZ AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang"))
  target_link_options(classic_orvanta PRIVATE -Wl,--no-undefined)
endif()
