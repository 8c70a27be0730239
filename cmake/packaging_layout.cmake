# What a release build (BSPLINE_PACKAGE) needs before any target is made:
# the install layout its packages ask for, and the compiler and linker flags
# that make them hardened and reproducible. cmake/packaging.cmake then
# configures CPack. Included by the top CMakeLists.txt before GNUInstallDirs.
if(NOT BSPLINE_PACKAGE MATCHES "^(DEB|RPM|WINDOWS)$")
  message(FATAL_ERROR "BSPLINE_PACKAGE is '${BSPLINE_PACKAGE}': say DEB, RPM or WINDOWS, or leave it empty")
endif()
if(BSPLINE_PACKAGE STREQUAL "WINDOWS" AND NOT MINGW)
  message(FATAL_ERROR "BSPLINE_PACKAGE=WINDOWS packages a MinGW-w64 build for Windows "
    "(see docs/packaging.md); this compiler builds for ${CMAKE_SYSTEM_NAME}")
elseif(BSPLINE_PACKAGE MATCHES "^(DEB|RPM)$" AND NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  message(FATAL_ERROR "BSPLINE_PACKAGE=${BSPLINE_PACKAGE} packages a Linux build")
endif()

if(BSPLINE_PACKAGE MATCHES "^(DEB|RPM)$")
  if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
    set(CMAKE_INSTALL_PREFIX /usr CACHE PATH "Install prefix" FORCE)
  endif()
  # RPM-based distributions keep 64-bit libraries in lib64; GNUInstallDirs
  # would choose Debian's lib/<triplet> on the Debian machine that builds them.
  # Their shared libraries are executable files, Debian's are not.
  if(BSPLINE_PACKAGE STREQUAL "RPM")
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
      set(CMAKE_INSTALL_LIBDIR lib64 CACHE PATH "Object code libraries")
    endif()
    set(CMAKE_INSTALL_SO_NO_EXE OFF)
  endif()
  # The editor's package carries the README that its man page names, with
  # its other documents; Debian's are compressed (cmake/packaging.cmake).
  if(BSPLINE_PACKAGE STREQUAL "DEB")
    set(BSPLINE_README /usr/share/doc/bspline-editor/README.md.gz)
  else()
    set(BSPLINE_README /usr/share/doc/bspline-editor/README.md)
  endif()
  # No RPATH, in the build tree either: the library goes into the system's
  # library folder, and an RPATH of the build tree, even one removed at
  # install, leaves its length in the program's string table.
  set(CMAKE_SKIP_RPATH ON)
  # The Debian architecture that a cross build's packages are for, from the
  # compiler's multiarch folder (aarch64-linux-gnu: arm64); empty in a native
  # build, whose packages are for the machine's own. dpkg-buildflags gives
  # that architecture's flags, dpkg-shlibdeps looks for its libraries
  # (cmake/packaging/generator_settings.cmake).
  set(BSPLINE_DEBIAN_ARCHITECTURE "")
  if(CMAKE_CROSSCOMPILING AND BSPLINE_PACKAGE STREQUAL "DEB")
    if(NOT CMAKE_LIBRARY_ARCHITECTURE)
      message(FATAL_ERROR "BSPLINE_PACKAGE=DEB in a cross build needs a Debian multiarch toolchain, "
        "such as cmake/toolchains/aarch64_multiarch.cmake")
    endif()
    find_program(BSPLINE_DPKG_ARCHITECTURE dpkg-architecture REQUIRED)
    execute_process(COMMAND ${BSPLINE_DPKG_ARCHITECTURE} -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
      OUTPUT_VARIABLE BSPLINE_DEBIAN_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE
      ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
    # Debian keeps libraries in lib/<multiarch folder>, which GNUInstallDirs
    # chooses only in a native build.
    set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE} CACHE PATH "Object code libraries")
  endif()
  # Debian's hardening flags (stack protector, fortified functions, format
  # checks, control-flow protection, PIE, read-only relocations bound at
  # start), as dpkg-buildflags gives them. Its own -ffile-prefix-map maps only
  # the folder it runs in, so the one below does that.
  find_program(BSPLINE_DPKG_BUILDFLAGS dpkg-buildflags)
  if(BSPLINE_DPKG_BUILDFLAGS)
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
      execute_process(
        COMMAND ${CMAKE_COMMAND} -E env
          "DEB_BUILD_MAINT_OPTIONS=hardening=+all reproducible=-fixfilepath,-fixdebugpath"
          "DEB_HOST_ARCH=${BSPLINE_DEBIAN_ARCHITECTURE}"
          ${BSPLINE_DPKG_BUILDFLAGS} --get ${kind}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
      separate_arguments(flags UNIX_COMMAND "${flags}")
      if(kind STREQUAL "LDFLAGS")
        add_link_options(${flags})
      else()
        add_compile_options(${flags})
      endif()
    endforeach()
  else()
    message(WARNING "dpkg-buildflags (Debian package dpkg-dev) is missing: "
      "the packages are built without Debian's hardening flags")
  endif()
else()
  # The installer and the portable zip hold the program and its license side
  # by side, as Windows programs come; the development zip keeps include/
  # and lib/.
  set(CMAKE_INSTALL_BINDIR . CACHE PATH "User executables")
  set(CMAKE_INSTALL_DOCDIR . CACHE PATH "Documentation")
  # MinGW's linker writes the time of the link into the program unless told
  # otherwise.
  add_link_options(-Wl,--no-insert-timestamp)
endif()

# Reproducible: no folder of the build machine in what is compiled (file
# names in debug information and in __FILE__), so that the packages are the
# same bit for bit from any folder. The build folder may lie in the source
# folder; the compiler takes the last matching map, so it comes second.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}=${PROJECT_NAME}-${PROJECT_VERSION}"
    "-ffile-prefix-map=${PROJECT_BINARY_DIR}=build")
endif()
