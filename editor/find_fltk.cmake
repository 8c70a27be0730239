# Finds FLTK 1.x and provides it as the target `fltk_toolkit`, for the editor
# and its tests.
#
# FLTK 1.4 and later install a CMake package whose targets carry the
# toolkit's own link dependencies (X11, Xft and fontconfig; Cairo, Pango,
# Wayland and D-Bus in its default Linux build), which a static libfltk.a
# needs on the link line. That package's version file accepts only 1.4.x,
# and Debian's FLTK 1.3 package has none (it also fails to load without the
# separate fluid package), so FLTK 1.3 is found directly: its library is
# shared and brings its dependencies itself. CMAKE_PREFIX_PATH points either
# lookup at an FLTK installed anywhere.
find_package(FLTK 1.4 CONFIG QUIET)

add_library(fltk_toolkit INTERFACE)
if(FLTK_FOUND AND TARGET fltk::fltk-shared)
  target_link_libraries(fltk_toolkit INTERFACE fltk::fltk-shared)
  message(STATUS "FLTK ${FLTK_VERSION} (shared, CMake package in ${FLTK_DIR})")
elseif(FLTK_FOUND AND TARGET fltk::fltk)
  target_link_libraries(fltk_toolkit INTERFACE fltk::fltk)
  message(STATUS "FLTK ${FLTK_VERSION} (CMake package in ${FLTK_DIR})")
else()
  find_path(FLTK_INCLUDE_DIR FL/Fl.H)
  find_library(FLTK_LIBRARY NAMES fltk)
  if(NOT FLTK_INCLUDE_DIR OR NOT FLTK_LIBRARY)
    message(FATAL_ERROR
      "FLTK 1.3 or 1.4 (development files) not found. Install it:\n"
      "  Debian/Ubuntu:    apt-get install libfltk1.3-dev\n"
      "  Fedora:           dnf install fltk-devel\n"
      "  macOS (Homebrew): brew install fltk\n"
      "or point CMAKE_PREFIX_PATH at an FLTK installation, "
      "or configure with -DBSPLINE_EDITOR=OFF to build only the library.")
  endif()
  # Included as system headers so that the toolkit's own warnings do not
  # drown ours.
  target_include_directories(fltk_toolkit SYSTEM INTERFACE ${FLTK_INCLUDE_DIR})
  target_link_libraries(fltk_toolkit INTERFACE ${FLTK_LIBRARY})
  message(STATUS "FLTK library ${FLTK_LIBRARY}, headers in ${FLTK_INCLUDE_DIR}")
endif()

# Which toolkit the gui tests run on: FLTK's version from its headers, and
# whether it draws through Cairo (antialiased, as FLTK 1.4's default Linux
# build does) or straight through Xlib (FLTK 1.3, and 1.4 built X11-only).
# The tests compare exact pixels only on Xlib drawing. Kept in the cache so
# that the tests' folders see them.
list(GET FLTK_INCLUDE_DIR 0 fltk_headers)
file(STRINGS "${fltk_headers}/FL/Enumerations.H" fltk_version_lines
  REGEX "^#define[ \t]+FL_(MAJOR|MINOR|PATCH)_VERSION[ \t]+[0-9]+")
set(fltk_version_parts)
foreach(part MAJOR MINOR PATCH)
  string(REGEX MATCH "FL_${part}_VERSION[ \t]+([0-9]+)" unused "${fltk_version_lines}")
  list(APPEND fltk_version_parts "${CMAKE_MATCH_1}")
endforeach()
string(REPLACE ";" "." fltk_version "${fltk_version_parts}")
set(BSPLINE_FLTK_VERSION "${fltk_version}" CACHE INTERNAL "FLTK version, from its headers")
set(fltk_drawing xlib)
if(EXISTS "${fltk_headers}/FL/fl_config.h")
  file(STRINGS "${fltk_headers}/FL/fl_config.h" fltk_cairo REGEX "^#define[ \t]+FLTK_USE_CAIRO")
  if(fltk_cairo)
    set(fltk_drawing cairo)
  endif()
endif()
set(BSPLINE_FLTK_DRAWING ${fltk_drawing} CACHE INTERNAL "How FLTK draws: xlib or cairo")
# Drawing through Cairo, the editor also calls Cairo itself (cairo_marks.cpp).
if(fltk_drawing STREQUAL cairo)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
  target_link_libraries(fltk_toolkit INTERFACE PkgConfig::CAIRO)
endif()
message(STATUS "FLTK ${BSPLINE_FLTK_VERSION}, drawing through ${BSPLINE_FLTK_DRAWING}")

# fltk_config_defines(MACRO RESULT): whether FLTK's fl_config.h (FLTK 1.4)
# defines MACRO; RESULT is set to ON or OFF in the caller's scope.
function(fltk_config_defines macro result)
  set(found OFF)
  if(EXISTS "${fltk_headers}/FL/fl_config.h")
    file(STRINGS "${fltk_headers}/FL/fl_config.h" lines REGEX "^#define[ \t]+${macro}([ \t]|$)")
    if(lines)
      set(found ON)
    endif()
  endif()
  set(${result} ${found} PARENT_SCOPE)
endfunction()

# Whether this FLTK runs as a native Wayland client where a Wayland
# compositor is (FLTK 1.4's default Linux build): the gui tests then run
# under a Wayland compositor too.
fltk_config_defines(FLTK_USE_WAYLAND fltk_wayland)
set(BSPLINE_FLTK_WAYLAND ${fltk_wayland} CACHE INTERNAL "Whether FLTK can run as a Wayland client")
