# The release packages, made by CPack (`cpack` in the build folder, or the
# `package` target) from the install components, configured with
# BSPLINE_PACKAGE (see cmake/packaging_layout.cmake for the build flags):
#
#   DEB      libbspline1 (component Library), libbspline-dev (Development),
#            bspline-editor (Runtime), as Debian splits a library and a program,
#            and with BSPLINE_PYTHON python3-bspline (Python), the module
#            for Debian's python3
#   RPM      bspline-libs, bspline-devel and bspline-editor, the same split
#            under the names RPM-based distributions use
#   WINDOWS  a 64-bit NSIS installer of the editor, a portable zip of it, and
#            a development zip for MinGW-w64 (headers, static library, CMake
#            package, bspline.pc)
#
# Set SOURCE_DATE_EPOCH (`./build.sh package` sets it to the time of the
# commit) and the packages come out the same bit for bit from any folder.
# Templates and the maintainers' changelogs are in cmake/packaging/.
set(BSPLINE_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR}/packaging)
set(BSPLINE_PACKAGE_MAINTAINER "the bspline authors <bspline-authors@example.org>")
set(BSPLINE_PACKAGE_RELEASE 1)

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "the bspline authors")
set(CPACK_PACKAGE_CONTACT "${BSPLINE_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_MODULE_PATH ${BSPLINE_PACKAGING_DIR}/modules)
set(CPACK_PROJECT_CONFIG_FILE ${BSPLINE_PACKAGING_DIR}/generator_settings.cmake)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
# The source tarball comes from `git archive` (./build.sh package): CPack's
# source generator would also pack untracked files and build folders.
set(CPACK_SOURCE_GENERATOR "")

# What each package says about itself: a summary line, then a paragraph.
set(BSPLINE_LIBRARY_SUMMARY "uniform cubic B-spline curves - shared library")
set(BSPLINE_LIBRARY_DESCRIPTION
  "bspline is a small C++17 library for uniform cubic B-spline curves in any
dimension, open or closed: evaluation, subdivision of the control polygon and
refinement of the curve to a tolerance, with the same results bit for bit on
every machine. This package holds the shared library that programs load.")
set(BSPLINE_DEVELOPMENT_SUMMARY "uniform cubic B-spline curves - development files")
set(BSPLINE_DEVELOPMENT_DESCRIPTION
  "bspline is a small C++17 library for uniform cubic B-spline curves in any
dimension, open or closed: evaluation, subdivision of the control polygon and
refinement of the curve to a tolerance. This package holds what a program
needs to build against it: the headers, the library to link, the CMake package
(find_package(bspline), target bspline::spline) and bspline.pc for pkg-config.")
set(BSPLINE_RUNTIME_SUMMARY "interactive editor for closed cubic B-spline curves")
set(BSPLINE_RUNTIME_DESCRIPTION
  "B-spline Editor shows a closed uniform cubic B-spline curve in one window,
with its control points and its control polygon, and lets you drag the points
with the mouse while the curve follows. Keys subdivide the polygon, show or
hide the polygon and the point numbers, and quit. It is built on FLTK and the
bspline library.")
set(BSPLINE_PYTHON_SUMMARY "uniform cubic B-spline curves - Python 3 module")
set(BSPLINE_PYTHON_DESCRIPTION
  "bspline is a small C++17 library for uniform cubic B-spline curves in any
dimension, open or closed. This package holds its Python 3 module, bspline:
a Spline class on numpy arrays that evaluates the curve and its derivative at
arrays of parameters, subdivides the control polygon, and gives the polyline
within a tolerance of the curve.")

# The Linux packages of the development files and the editor depend on the
# shared library's; on Windows the library is static, and Library is empty.
include(CPackComponent)
if(BUILD_SHARED_LIBS)
  set(needs_library DEPENDS Library)
else()
  set(needs_library "")
endif()
cpack_add_component(Library DISPLAY_NAME "Shared library" DESCRIPTION "${BSPLINE_LIBRARY_SUMMARY}")
cpack_add_component(Development DISPLAY_NAME "Development files"
  DESCRIPTION "${BSPLINE_DEVELOPMENT_SUMMARY}" ${needs_library})
cpack_add_component(Runtime DISPLAY_NAME "B-spline Editor"
  DESCRIPTION "${BSPLINE_RUNTIME_SUMMARY}" ${needs_library})
cpack_add_component(Python DISPLAY_NAME "Python module"
  DESCRIPTION "${BSPLINE_PYTHON_SUMMARY}" ${needs_library})

# Stops the configure unless the packages' changelog FILE names this version
# and package release in its first line (PATTERN): a release gets its entry.
function(bspline_check_changelog file pattern)
  file(STRINGS ${file} first_line LIMIT_COUNT 1)
  if(NOT first_line MATCHES "${pattern}")
    message(FATAL_ERROR "${file} starts with '${first_line}': add an entry for "
      "${PROJECT_VERSION}-${BSPLINE_PACKAGE_RELEASE} on top")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
endfunction()

# Writes FILE.gz into the build folder as `gzip -9n` does (no name, no time).
function(bspline_gzip file output)
  find_program(BSPLINE_GZIP gzip REQUIRED)
  get_filename_component(folder ${output} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  execute_process(COMMAND ${BSPLINE_GZIP} -9nc ${file} OUTPUT_FILE ${output} COMMAND_ERROR_IS_FATAL ANY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
endfunction()

# Debian and RPM install manual pages compressed.
function(bspline_compress_man_page)
  find_program(BSPLINE_GZIP gzip REQUIRED)
  set(page "${CMAKE_INSTALL_MANDIR}/man1/bspline-editor.1")
  install(CODE "execute_process(COMMAND \"${BSPLINE_GZIP}\" -9nf
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${page}\" COMMAND_ERROR_IS_FATAL ANY)"
    COMPONENT Runtime)
endfunction()

set(BSPLINE_PACKAGE_COMPONENTS Library Development Runtime)
if(BSPLINE_PACKAGE STREQUAL "DEB")
  # The Python module is packaged for Debian alone (docs/packaging.md).
  if(BSPLINE_PYTHON)
    list(APPEND BSPLINE_PACKAGE_COMPONENTS Python)
  endif()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL ${BSPLINE_PACKAGE_COMPONENTS})
  set(CPACK_DEBIAN_PACKAGE_RELEASE ${BSPLINE_PACKAGE_RELEASE})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  # A cross build's packages are for the toolchain's architecture
  # (cmake/packaging_layout.cmake), a native one's for the machine's.
  if(BSPLINE_DEBIAN_ARCHITECTURE)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${BSPLINE_DEBIAN_ARCHITECTURE})
  endif()
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${BSPLINE_PACKAGE_MAINTAINER}")
  set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # dpkg-shlibdeps finds the editor's libbspline.so.1 in the build folder;
  # the editor's dependency on libbspline1 comes from the component's.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/spline)
  set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  # Each package's description starts with its own summary (below). CPack
  # would put the project's summary in front of it unless that is CPack's
  # default, which it then leaves out.
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
  set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libbspline${PROJECT_VERSION_MAJOR})
  set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA ${BSPLINE_PACKAGING_DIR}/debian/triggers)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libbspline-dev)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME bspline-editor)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION graphics)
  # Debian's Python policy: the module in /usr/lib/python3/dist-packages
  # with its ABI tag in the name (python/CMakeLists.txt), for the python3
  # of the version it was built against. dh_python3 would write that
  # dependency; CPack has none, so it is written here. The C and C++
  # runtimes come from dpkg-shlibdeps, libbspline1 from the component's.
  set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-bspline)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  if(BSPLINE_PYTHON)
    string(REPLACE "." ";" version "${BSPLINE_PYTHON_VERSION}")
    list(GET version 0 major)
    list(GET version 1 minor)
    math(EXPR next_minor "${minor} + 1")
    set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
      "python3 (>= ${major}.${minor}~), python3 (<< ${major}.${next_minor}), python3-numpy")
  endif()

  set(changelog ${BSPLINE_PACKAGING_DIR}/debian/changelog)
  bspline_check_changelog(${changelog}
    "^bspline \\(${PROJECT_VERSION}-${BSPLINE_PACKAGE_RELEASE}\\) ")
  bspline_gzip(${changelog} ${PROJECT_BINARY_DIR}/packaging/changelog.Debian.gz)
  bspline_gzip(${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
  bspline_gzip(${PROJECT_SOURCE_DIR}/README.md ${PROJECT_BINARY_DIR}/packaging/README.md.gz)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/README.md.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_DEBIAN_RUNTIME_PACKAGE_NAME} COMPONENT Runtime)
  foreach(component IN LISTS BSPLINE_PACKAGE_COMPONENTS)
    string(TOUPPER ${component} upper)
    set(package ${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
    # The summary, then the paragraph, which CPack indents as Debian asks.
    set(CPACK_DEBIAN_${upper}_DESCRIPTION "${BSPLINE_${upper}_SUMMARY}\n${BSPLINE_${upper}_DESCRIPTION}")
    install(FILES ${BSPLINE_PACKAGING_DIR}/debian/lintian-overrides
      DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${package}
      COMPONENT ${component})
    install(FILES ${BSPLINE_PACKAGING_DIR}/debian/copyright
        ${PROJECT_BINARY_DIR}/packaging/changelog.Debian.gz
        ${PROJECT_BINARY_DIR}/packaging/changelog.gz
      DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package}
      COMPONENT ${component})
  endforeach()
  bspline_compress_man_page()
elseif(BSPLINE_PACKAGE STREQUAL "RPM")
  set(CPACK_GENERATOR RPM)
  set(CPACK_RPM_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL ${BSPLINE_PACKAGE_COMPONENTS})
  set(CPACK_RPM_PACKAGE_RELEASE ${BSPLINE_PACKAGE_RELEASE})
  set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
  set(CPACK_RPM_PACKAGE_LICENSE MIT)
  set(CPACK_PACKAGE_RELOCATABLE OFF)
  set(CPACK_RPM_PACKAGE_RELOCATABLE OFF)
  set(CPACK_RPM_PACKAGE_GROUP "Development/Libraries")
  set(CPACK_RPM_RUNTIME_PACKAGE_GROUP "Applications/Engineering")
  # Folders that the system's own packages own (filesystem,
  # hicolor-icon-theme, cmake, pkgconf).
  list(APPEND CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /usr/share/applications /usr/share/icons /usr/share/icons/hicolor
    /usr/share/icons/hicolor/scalable /usr/share/icons/hicolor/scalable/apps
    /usr/share/man /usr/share/man/man1 /usr/share/metainfo /usr/share/licenses
    /usr/${CMAKE_INSTALL_LIBDIR}/cmake /usr/${CMAKE_INSTALL_LIBDIR}/pkgconfig)
  set(CPACK_RPM_CHANGELOG_FILE ${BSPLINE_PACKAGING_DIR}/rpm/changelog)
  bspline_check_changelog(${CPACK_RPM_CHANGELOG_FILE}
    " - ${PROJECT_VERSION}-${BSPLINE_PACKAGE_RELEASE}$")
  # Reproducible: the build time and every file's time are SOURCE_DATE_EPOCH,
  # and the build host is not this machine's name.
  set(CPACK_RPM_SPEC_MORE_DEFINE "%define _buildhost reproducible
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1
%define packager ${BSPLINE_PACKAGE_MAINTAINER}")
  set(CPACK_RPM_LIBRARY_PACKAGE_NAME ${PROJECT_NAME}-libs)
  set(CPACK_RPM_DEVELOPMENT_PACKAGE_NAME ${PROJECT_NAME}-devel)
  set(CPACK_RPM_RUNTIME_PACKAGE_NAME bspline-editor)
  foreach(component IN LISTS BSPLINE_PACKAGE_COMPONENTS)
    string(TOUPPER ${component} upper)
    set(package ${CPACK_RPM_${upper}_PACKAGE_NAME})
    # RPM summaries start with a capital letter, Debian's do not.
    string(SUBSTRING "${BSPLINE_${upper}_SUMMARY}" 0 1 initial)
    string(SUBSTRING "${BSPLINE_${upper}_SUMMARY}" 1 -1 rest)
    string(TOUPPER "${initial}" initial)
    set(CPACK_RPM_${upper}_PACKAGE_SUMMARY "${initial}${rest}")
    set(CPACK_RPM_${upper}_PACKAGE_DESCRIPTION "${BSPLINE_${upper}_DESCRIPTION}")
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
      DESTINATION ${CMAKE_INSTALL_DATADIR}/licenses/${package} COMPONENT ${component})
    install(FILES ${PROJECT_SOURCE_DIR}/CHANGELOG.md
      DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
    set(CPACK_RPM_${upper}_USER_FILELIST
      "%license /usr/${CMAKE_INSTALL_DATADIR}/licenses/${package}/LICENSE"
      "%doc /usr/${CMAKE_INSTALL_DATADIR}/doc/${package}/CHANGELOG.md")
  endforeach()
  # The README that the editor's man page names.
  install(FILES ${PROJECT_SOURCE_DIR}/README.md
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_RPM_RUNTIME_PACKAGE_NAME} COMPONENT Runtime)
  list(APPEND CPACK_RPM_RUNTIME_USER_FILELIST
    "%doc /usr/${CMAKE_INSTALL_DATADIR}/doc/${CPACK_RPM_RUNTIME_PACKAGE_NAME}/README.md")
  set(CPACK_RPM_DEVELOPMENT_PACKAGE_REQUIRES "${PROJECT_NAME}-libs = ${PROJECT_VERSION}-${BSPLINE_PACKAGE_RELEASE}")
  bspline_compress_man_page()
else()
  set(CPACK_GENERATOR "NSIS;ZIP")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${BSPLINE_RUNTIME_SUMMARY}")
  set(CPACK_COMPONENTS_ALL Runtime Development)
  set(CPACK_SYSTEM_NAME win64)
  set(CPACK_PACKAGE_INSTALL_DIRECTORY "B-spline Editor")
  set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY bspline-editor)
  set(CPACK_NSIS_DISPLAY_NAME "B-spline Editor")
  set(CPACK_NSIS_PACKAGE_NAME "B-spline Editor ${PROJECT_VERSION}")
  set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/editor/desktop/bspline-editor.ico)
  set(CPACK_NSIS_INSTALLED_ICON_NAME bspline-editor.exe)
  set(CPACK_NSIS_UNINSTALL_NAME Uninstall)
  set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
  # The installer's name (cmake/packaging/generator_settings.cmake), and the
  # folder that both zips unpack into: unpacked together they make the same
  # tree.
  set(CPACK_BSPLINE_INSTALLER_NAME bspline-editor-${PROJECT_VERSION}-win64-setup)
  set(CPACK_PACKAGE_FILE_NAME bspline-${PROJECT_VERSION}-win64)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_ARCHIVE_RUNTIME_FILE_NAME bspline-editor-${PROJECT_VERSION}-win64-portable)
  set(CPACK_ARCHIVE_DEVELOPMENT_FILE_NAME bspline-dev-${PROJECT_VERSION}-win64-mingw)
endif()

include(CPack)
