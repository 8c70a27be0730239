# Cross build for 64-bit Arm Linux with Debian's g++-aarch64-linux-gnu, run
# under qemu-aarch64-static.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(BSPLINE_CROSS_TRIPLE aarch64-linux-gnu)
set(BSPLINE_CROSS_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian_cross.cmake)
