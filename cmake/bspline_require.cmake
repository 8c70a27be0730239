# bspline_require(PACKAGE <name> OPTION <option> PROVIDERS <text> [FIND_ARGS ...])
#
# find_package(<name> <FIND_ARGS>), and when it is not found, stops the
# configuration with a message that says which packages provide it and which
# option turns off the part of the project that needs it.
function(bspline_require)
  cmake_parse_arguments(ARG "" "PACKAGE;OPTION;PROVIDERS" "FIND_ARGS" ${ARGN})
  find_package(${ARG_PACKAGE} ${ARG_FIND_ARGS} QUIET)
  if(NOT ${ARG_PACKAGE}_FOUND)
    message(FATAL_ERROR
      "${ARG_PACKAGE} was not found; ${ARG_OPTION} needs it: install ${ARG_PROVIDERS}, "
      "or configure with -D${ARG_OPTION}=OFF to build without that part.")
  endif()
endfunction()
