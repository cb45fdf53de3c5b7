# The project's own code builds without a warning; the CI build makes sure of it.
add_compile_options(-Wall -Wextra -Wno-unused-parameter)
if(ORVANTA_WERROR)
  add_compile_options(-Werror)
endif()
