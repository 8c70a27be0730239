# Cross build for 32-bit Windows with Debian's g++-mingw-w64-i686-posix.
# Running its programs needs 32-bit wine (wine32, i386 packages), which the
# tests do without: they only build for it.
#
# CMAKE_SYSTEM_PROCESSOR is left unset on purpose, as many toolchain files
# leave it: the project must choose its floating-point flags from what the
# compiler does, not from the processor's name.
set(BSPLINE_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw_cross.cmake)
