# orvanta_catalogue() runs classic/catalogue/generate.py over the catalogue's TSV files and
# writes every generated face into generated/catalogue/ of the build tree (on the include
# path as "catalogue/..."). It runs again whenever a TSV file or the generator changes; a
# file whose text stays the same keeps its time stamp, so only what changed is rebuilt.
# Sets ORVANTA_CATALOGUE_DIR and the target orvanta_catalogue that users depend on.
function(orvanta_catalogue)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(source ${PROJECT_SOURCE_DIR}/classic/catalogue)
  set(out ${PROJECT_BINARY_DIR}/generated/catalogue)
  set(tables properties.tsv operations.tsv enums.tsv settings.tsv)
  set(faces settings.hpp enums.inc enum_rows.inc impl_records.inc impl_accessors.inc impl_accessors.cpp
      property_rows.inc operation_rows.inc impl_operations.inc)
  list(TRANSFORM tables PREPEND ${source}/)
  list(TRANSFORM faces PREPEND ${out}/)
  add_custom_command(
    OUTPUT ${out}/catalogue.stamp
    BYPRODUCTS ${faces}
    COMMAND Python3::Interpreter ${source}/generate.py --catalogue ${source} --out ${out}
            --version ${PROJECT_VERSION} --stamp ${out}/catalogue.stamp
    DEPENDS ${source}/generate.py ${tables}
    COMMENT "Generating the classic model from its catalogue"
    VERBATIM)
  add_custom_target(orvanta_catalogue DEPENDS ${out}/catalogue.stamp)
  set(ORVANTA_CATALOGUE_DIR ${out} PARENT_SCOPE)
  set(ORVANTA_CATALOGUE_SOURCE ${source} PARENT_SCOPE)
endfunction()
