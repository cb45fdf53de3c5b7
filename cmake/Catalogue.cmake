# orvanta_catalogue() runs classic/catalogue/generate.py over the catalogue's TSV files and
# writes every generated face into generated/catalogue/ of the build tree (on the include
# path as "catalogue/..."). It runs again whenever a TSV file or the generator changes; a
# file whose text stays the same keeps its time stamp, so only what changed is rebuilt.
# Sets ORVANTA_CATALOGUE_DIR, ORVANTA_OPERATION_MEMBER_SOURCES and ORVANTA_PROPERTY_MEMBER_SOURCES
# (the generated definitions of the exported class's operation and property members),
# ORVANTA_C_FUNCTION_SOURCES (those of the C functions), ORVANTA_JAVA_SOURCES and
# ORVANTA_JAVA_NATIVE_SOURCES (the Java binding's) and the target orvanta_catalogue that users
# depend on.
# The target classic_orvanta_headers puts the public headers on a user's include path: the
# exported class, the exception classes, the generated parts of the class and the JSON-RPC
# entry point, which include one another by bare file name, as they do once installed side by
# side.
function(orvanta_catalogue)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(source ${PROJECT_SOURCE_DIR}/classic/catalogue)
  set(out ${PROJECT_BINARY_DIR}/generated/catalogue)
  set(tables properties.tsv operations.tsv enums.tsv constants.tsv settings.tsv exports.tsv)
  # The exported class's operation members are spread over four files (OPERATION_FILES in
  # generate.py).
  set(operation_files interface_operations_1.cpp interface_operations_2.cpp interface_operations_3.cpp
      interface_operations_4.cpp)
  # Its getters and setters likewise (PROPERTY_FILES).
  set(property_files interface_properties_1.cpp interface_properties_2.cpp interface_properties_3.cpp
      interface_properties_4.cpp)
  set(faces settings.hpp enums.inc enum_rows.inc impl_records.inc impl_accessors.inc impl_accessors.cpp
      property_rows.inc operation_rows.inc impl_operations.inc interface_constants.inc constant_rows.inc
      interface_operations.inc operation_members.hpp interface_properties.inc classic_orvanta.map exports.txt
      ${operation_files} ${property_files})
  list(TRANSFORM tables PREPEND ${source}/)
  list(TRANSFORM faces PREPEND ${out}/)
  # The JSON-RPC binding's tables.
  list(APPEND faces ${out}/jsonrpc_methods.inc ${out}/jsonrpc_properties.inc)
  # The C functions' declarations and their definitions (emit_c.py, DEFINITION_FILES).
  set(c_function_files c_functions_1.cpp c_functions_2.cpp c_functions_3.cpp c_functions_4.cpp)
  list(TRANSFORM c_function_files PREPEND ${out}/)
  list(APPEND faces ${out}/classic_interface_c_functions.inc ${c_function_files})
  set(ORVANTA_C_FUNCTION_SOURCES ${c_function_files} PARENT_SCOPE)
  # The Java binding's sources (emit_java.py: JAVA_SOURCES, NATIVE_SOURCES).
  set(java_sources ${out}/java/classic_orvantaJNI.java ${out}/java/classic_interface.java)
  set(java_natives ${out}/java_natives_members.cpp ${out}/java_natives_properties_1.cpp
      ${out}/java_natives_properties_2.cpp ${out}/java_natives_properties_3.cpp ${out}/java_natives_properties_4.cpp)
  list(APPEND faces ${java_sources} ${java_natives})
  add_custom_command(
    OUTPUT ${out}/catalogue.stamp
    BYPRODUCTS ${faces}
    COMMAND Python3::Interpreter ${source}/generate.py --catalogue ${source} --out ${out}
            --version ${PROJECT_VERSION} --stamp ${out}/catalogue.stamp
    DEPENDS ${source}/generate.py ${source}/emit_c.py ${source}/emit_java.py ${tables}
    COMMENT "Generating the classic model from its catalogue"
    VERBATIM)
  add_custom_target(orvanta_catalogue DEPENDS ${out}/catalogue.stamp)
  list(TRANSFORM operation_files PREPEND ${out}/)
  set(ORVANTA_OPERATION_MEMBER_SOURCES ${operation_files} PARENT_SCOPE)
  list(TRANSFORM property_files PREPEND ${out}/)
  set(ORVANTA_PROPERTY_MEMBER_SOURCES ${property_files} PARENT_SCOPE)
  set(ORVANTA_JAVA_SOURCES ${java_sources} PARENT_SCOPE)
  set(ORVANTA_JAVA_NATIVE_SOURCES ${java_natives} PARENT_SCOPE)
  set(ORVANTA_CATALOGUE_DIR ${out} PARENT_SCOPE)
  set(ORVANTA_CATALOGUE_SOURCE ${source} PARENT_SCOPE)
  add_library(classic_orvanta_headers INTERFACE)
  target_include_directories(classic_orvanta_headers INTERFACE
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/classic> $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/texts>
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/bindings/jsonrpc>
    $<BUILD_INTERFACE:${out}>)
  add_dependencies(classic_orvanta_headers orvanta_catalogue)
endfunction()
