# Writes bspline.pc for the prefix being installed to; run by `cmake
# --install` (see bspline_install.cmake), where CMAKE_INSTALL_PREFIX is the
# prefix of this install, not necessarily the configured one.
#
# An absolute prefix is written out, normalised (/usr, not
# /usr/lib/x86_64-linux-gnu/pkgconfig/../../..), so that pkg-config
# recognises its system directories and leaves -I/usr/include and
# -L/usr/lib/... out of the flags. A relative prefix cannot be written out,
# and a relocatable file (BSPLINE_PC_RELOCATABLE) must not write one: the
# file then finds the prefix from its own place, ${pcfiledir}.
#
# In: BSPLINE_PC_TEMPLATE, BSPLINE_PC_FILE (the file to write),
# BSPLINE_PC_DIR, BSPLINE_PC_LIBDIR and BSPLINE_PC_INCLUDEDIR (relative to
# the prefix, or absolute), BSPLINE_PC_CFLAGS, BSPLINE_PC_RELOCATABLE and
# PROJECT_VERSION.

# "${prefix}/dir" for a directory under the prefix; an absolute one as it is.
function(bspline_pc_path variable dir)
  if(IS_ABSOLUTE "${dir}")
    cmake_path(NORMAL_PATH dir)
    set(${variable} "${dir}" PARENT_SCOPE)
  else()
    set(${variable} "\${prefix}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

set(BSPLINE_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
if(IS_ABSOLUTE "${BSPLINE_PC_PREFIX}" AND NOT BSPLINE_PC_RELOCATABLE)
  cmake_path(NORMAL_PATH BSPLINE_PC_PREFIX)
else()
  file(RELATIVE_PATH BSPLINE_PC_TO_PREFIX "/prefix/${BSPLINE_PC_DIR}" "/prefix")
  set(BSPLINE_PC_PREFIX "\${pcfiledir}/${BSPLINE_PC_TO_PREFIX}")
endif()
# "/usr/", "../../" and "/" alike lose the last slash, so that ${prefix}/include
# has one slash.
string(REGEX REPLACE "/$" "" BSPLINE_PC_PREFIX "${BSPLINE_PC_PREFIX}")
bspline_pc_path(BSPLINE_PC_LIBDIR "${BSPLINE_PC_LIBDIR}")
bspline_pc_path(BSPLINE_PC_INCLUDEDIR "${BSPLINE_PC_INCLUDEDIR}")
configure_file("${BSPLINE_PC_TEMPLATE}" "${BSPLINE_PC_FILE}" @ONLY)
