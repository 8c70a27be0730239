# Installs the library for other projects, all in the component
# `Development`: the library, the public headers under include/bspline/, the
# CMake package `bspline` (imported target bspline::spline) and the
# pkg-config file bspline.pc. A shared build splits the usual way: the
# versioned libbspline.so.1.0.0 and its soname link libbspline.so.1 are what
# programs load, so they are the component `Library` (a DLL too); the
# unversioned link libbspline.so serves only to link against, so it is
# `Development`. The editor's own files are installed in editor/ and
# editor/desktop/, in the component `Runtime`.
include(CMakePackageConfigHelpers)

set(BSPLINE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/bspline)
set(BSPLINE_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(TARGETS bspline_spline EXPORT bsplineTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Library NAMELINK_COMPONENT Development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Library)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/spline/include/bspline
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  COMPONENT Development
  FILES_MATCHING PATTERN "*.h")
install(EXPORT bsplineTargets
  NAMESPACE bspline::
  DESTINATION ${BSPLINE_CMAKE_DIR}
  COMPONENT Development)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/bsplineConfig.cmake.in
  ${PROJECT_BINARY_DIR}/bsplineConfig.cmake
  INSTALL_DESTINATION ${BSPLINE_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/bsplineConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES
    ${PROJECT_BINARY_DIR}/bsplineConfig.cmake
    ${PROJECT_BINARY_DIR}/bsplineConfigVersion.cmake
  DESTINATION ${BSPLINE_CMAKE_DIR}
  COMPONENT Development)

# The license goes with each component, as it must go with every copy.
# Debian and RPM packages carry it in their own way, one copy per package
# (cmake/packaging.cmake).
set(bspline_components Runtime Development Library)
if(BSPLINE_PYTHON)
  list(APPEND bspline_components Python)
endif()
if(NOT BSPLINE_PACKAGE MATCHES "^(DEB|RPM)$")
  foreach(component IN LISTS bspline_components)
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
      DESTINATION ${CMAKE_INSTALL_DOCDIR}
      COMPONENT ${component})
  endforeach()
endif()

# bspline.pc is written when it is installed, for the prefix it is installed
# to (`cmake --install build --prefix DIR` included): see bspline_pc.cmake.
# On Windows it finds the prefix from its own place: a Windows install has no
# fixed prefix, and CPack's installer and zips install into a staging folder
# whose path would otherwise be written into the file.
if(BUILD_SHARED_LIBS)
  set(BSPLINE_PC_CFLAGS " -DBSPLINE_SHARED")
else()
  set(BSPLINE_PC_CFLAGS "")
endif()
set(BSPLINE_PC_FILE ${PROJECT_BINARY_DIR}/pkgconfig/bspline.pc)
install(CODE "
  set(BSPLINE_PC_TEMPLATE \"${PROJECT_SOURCE_DIR}/cmake/bspline.pc.in\")
  set(BSPLINE_PC_FILE \"${BSPLINE_PC_FILE}\")
  set(BSPLINE_PC_DIR \"${BSPLINE_PKGCONFIG_DIR}\")
  set(BSPLINE_PC_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
  set(BSPLINE_PC_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(BSPLINE_PC_CFLAGS \"${BSPLINE_PC_CFLAGS}\")
  set(BSPLINE_PC_RELOCATABLE \"${WIN32}\")
  set(PROJECT_VERSION \"${PROJECT_VERSION}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/bspline_pc.cmake\")"
  COMPONENT Development)
install(FILES ${BSPLINE_PC_FILE} DESTINATION ${BSPLINE_PKGCONFIG_DIR} COMPONENT Development)
