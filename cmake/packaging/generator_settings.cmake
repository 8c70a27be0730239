# Read by cpack for each generator it runs (CPACK_PROJECT_CONFIG_FILE), for
# what differs between the generators of one build.
if(CPACK_GENERATOR STREQUAL "NSIS")
  # The installer holds the editor alone, in one piece, so it shows no page
  # of components: the install of the build folder's component Runtime.
  list(GET CPACK_INSTALL_CMAKE_PROJECTS 0 bspline_build_folder)
  set(CPACK_INSTALL_CMAKE_PROJECTS "${bspline_build_folder};${CPACK_PACKAGE_NAME};Runtime;/")
  set(CPACK_MONOLITHIC_INSTALL ON)
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_BSPLINE_INSTALLER_NAME}")
endif()

# dpkg-shlibdeps, which CPack runs for the Debian packages, finds the
# libraries and the packages of the architecture they are for, also in a
# cross build.
if(CPACK_GENERATOR STREQUAL "DEB" AND CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
  set(ENV{DEB_HOST_ARCH} "${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}")
endif()
