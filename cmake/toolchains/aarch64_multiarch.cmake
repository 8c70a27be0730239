# Cross build for 64-bit Arm Debian with Debian's g++-aarch64-linux-gnu,
# against Debian's own arm64 packages installed beside the machine's through
# multiarch (dpkg --add-architecture arm64; apt-get install
# libfltk1.3-dev:arm64): headers in /usr/include, libraries in
# /usr/lib/aarch64-linux-gnu. The release's arm64 Debian packages are built
# with it (cmake/packaging/make_release.sh). Unlike aarch64.cmake, which
# builds the library alone against the cross compiler's own folder, this
# finds the whole editor's dependencies.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
# find_library looks in /usr/lib/aarch64-linux-gnu, and in no folder of the
# machine's own architecture.
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
# The arm64 loader and libraries are installed where an arm64 system keeps
# them, so qemu-user needs no sysroot to run what is built.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static)
