# Cross build for 64-bit Windows with Debian's g++-mingw-w64-x86-64-posix;
# programs run under wine (Debian packages wine and wine64).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(BSPLINE_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw_cross.cmake)
