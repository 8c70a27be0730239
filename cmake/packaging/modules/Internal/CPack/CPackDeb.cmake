# CPack's own DEB module, with one change: a package holding a shared library
# gets no postinst and postrm that call ldconfig. Debian asks for the ldconfig
# trigger instead, which libbspline1 declares in its triggers file
# (cmake/packaging.cmake); CPack 3.25 writes the scripts whenever it finds a
# library under /usr/lib. CPack looks for this module in CPACK_MODULE_PATH
# first, and reads the GEN_ variables that the module sets once it has run.
include("${CMAKE_ROOT}/Modules/Internal/CPack/CPackDeb.cmake")
set(GEN_CPACK_DEBIAN_GENERATE_POSTINST 0)
set(GEN_CPACK_DEBIAN_GENERATE_POSTRM 0)
