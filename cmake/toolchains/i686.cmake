# Cross build for 32-bit x86 Linux with Debian's g++-i686-linux-gnu (which,
# unlike g++-multilib, coexists with the other cross compilers), run under
# qemu-i386-static.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(BSPLINE_CROSS_TRIPLE i686-linux-gnu)
set(BSPLINE_CROSS_QEMU qemu-i386-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian_cross.cmake)
