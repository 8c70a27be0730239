# The common part of the MinGW-w64 toolchain files here: Debian's cross
# compilers ${BSPLINE_MINGW_TRIPLE}-gcc-posix and -g++-posix (the variant
# with POSIX threads, which std::thread needs), windres for resource files,
# the headers and libraries of /usr/${BSPLINE_MINGW_TRIPLE}, and wine to run
# what is built.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${BSPLINE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BSPLINE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${BSPLINE_MINGW_TRIPLE}-windres)
# Libraries built for Windows elsewhere (FLTK, GoogleTest) are named by
# CMAKE_PREFIX_PATH. With the find modes below CMake looks for packages only
# under the root paths, so the prefixes named there become root paths too;
# otherwise CMAKE_PREFIX_PATH alone would find nothing.
set(CMAKE_FIND_ROOT_PATH /usr/${BSPLINE_MINGW_TRIPLE} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
