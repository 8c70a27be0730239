# Installs the library for other projects: the static library, the public
# headers under include/bspline/, the CMake package `bspline` (imported
# target bspline::spline) and the pkg-config file bspline.pc.
include(CMakePackageConfigHelpers)

set(BSPLINE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/bspline)
set(BSPLINE_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(TARGETS bspline_spline EXPORT bsplineTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/spline/include/bspline
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h")
install(EXPORT bsplineTargets
  NAMESPACE bspline::
  DESTINATION ${BSPLINE_CMAKE_DIR})

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/bsplineConfig.cmake.in
  ${PROJECT_BINARY_DIR}/bsplineConfig.cmake
  INSTALL_DESTINATION ${BSPLINE_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/bsplineConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES
    ${PROJECT_BINARY_DIR}/bsplineConfig.cmake
    ${PROJECT_BINARY_DIR}/bsplineConfigVersion.cmake
  DESTINATION ${BSPLINE_CMAKE_DIR})

# bspline.pc finds the prefix from its own place (pkg-config's ${pcfiledir}),
# so it stays right when the install goes to another prefix than the
# configured one (`cmake --install build --prefix DIR`).
function(bspline_pc_path variable dir)
  if(IS_ABSOLUTE "${dir}")
    set(${variable} "${dir}" PARENT_SCOPE)
  else()
    set(${variable} "\${prefix}/${dir}" PARENT_SCOPE)
  endif()
endfunction()
if(IS_ABSOLUTE "${BSPLINE_PKGCONFIG_DIR}")
  set(BSPLINE_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH BSPLINE_PC_TO_PREFIX
    "${CMAKE_INSTALL_PREFIX}/${BSPLINE_PKGCONFIG_DIR}" "${CMAKE_INSTALL_PREFIX}")
  string(REGEX REPLACE "/$" "" BSPLINE_PC_TO_PREFIX "${BSPLINE_PC_TO_PREFIX}")
  set(BSPLINE_PC_PREFIX "\${pcfiledir}/${BSPLINE_PC_TO_PREFIX}")
endif()
bspline_pc_path(BSPLINE_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
bspline_pc_path(BSPLINE_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
configure_file(${PROJECT_SOURCE_DIR}/cmake/bspline.pc.in ${PROJECT_BINARY_DIR}/bspline.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/bspline.pc DESTINATION ${BSPLINE_PKGCONFIG_DIR})
