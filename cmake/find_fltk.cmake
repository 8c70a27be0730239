# Finds FLTK 1.x and provides it as the target `fltk_toolkit`, for the editor
# and its tests, and says what the tests need to know of it in three
# variables: BSPLINE_FLTK_VERSION (from its headers), BSPLINE_FLTK_DRAWING
# (xlib, cairo, gdiplus, gdi or quartz) and BSPLINE_FLTK_WAYLAND (ON where it
# runs as a Wayland client). Included by the top CMakeLists.txt, so that the
# editor's and the tests' folders see them.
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

# Stops the configuration: FLTK was not found. Says how to get it on the
# system the build is for.
function(bspline_fltk_not_found)
  if(CMAKE_CROSSCOMPILING)
    set(how "  build FLTK for ${CMAKE_SYSTEM_NAME} with the same toolchain file and name its\n"
            "  install prefix in CMAKE_PREFIX_PATH (tests/stages/build_fltk.sh does it for MinGW-w64)\n")
  elseif(WIN32)
    set(how "  MSYS2 (UCRT64 shell): pacman -S mingw-w64-ucrt-x86_64-fltk\n"
            "  vcpkg:               vcpkg install fltk, and configure with\n"
            "                       -DCMAKE_TOOLCHAIN_FILE=<vcpkg>/scripts/buildsystems/vcpkg.cmake\n")
  elseif(APPLE)
    set(how "  Homebrew: brew install fltk\n  MacPorts: port install fltk\n")
  else()
    set(how "  Debian/Ubuntu: apt-get install libfltk1.3-dev\n  Fedora:        dnf install fltk-devel\n")
  endif()
  message(FATAL_ERROR "FLTK 1.3 or 1.4 (development files) not found. Install it:\n" ${how}
    "or point CMAKE_PREFIX_PATH at an FLTK installation, "
    "or configure with -DBSPLINE_EDITOR=OFF to build only the library (see docs/windows.md on Windows).")
endfunction()

# The system libraries a static FLTK needs on the link line when it is found
# as a bare library, without the CMake package that would name them. On
# Linux the library is Debian's shared one, which brings its own.
function(bspline_fltk_platform_libraries variable)
  set(libraries)
  if(WIN32)
    # GDI+ for FLTK 1.4's antialiased drawing, Winsock for Fl::add_fd, the
    # common controls, and the rest of the Windows API it calls.
    set(libraries gdiplus ws2_32 comctl32 gdi32 user32 ole32 oleaut32 uuid comdlg32 winspool
      shell32 advapi32)
  elseif(APPLE)
    set(libraries "-framework Cocoa")
    # Newer FLTK releases use these where the SDK has them (weakly linked).
    foreach(framework UniformTypeIdentifiers ScreenCaptureKit)
      find_library(bspline_${framework}_framework ${framework})
      if(bspline_${framework}_framework)
        list(APPEND libraries "-weak_framework ${framework}")
      endif()
    endforeach()
  endif()
  set(${variable} ${libraries} PARENT_SCOPE)
endfunction()

add_library(fltk_toolkit INTERFACE)
# The target of FLTK's CMake package that the toolkit comes from; empty when
# it is found as a bare library.
set(BSPLINE_FLTK_TARGET "")
if(FLTK_FOUND AND WIN32 AND TARGET fltk::fltk)
  # On Windows the static toolkit, so that the installed program needs no
  # DLL beside it.
  set(BSPLINE_FLTK_TARGET fltk::fltk)
  message(STATUS "FLTK ${FLTK_VERSION} (static, CMake package in ${FLTK_DIR})")
elseif(FLTK_FOUND AND TARGET fltk::fltk-shared)
  set(BSPLINE_FLTK_TARGET fltk::fltk-shared)
  message(STATUS "FLTK ${FLTK_VERSION} (shared, CMake package in ${FLTK_DIR})")
elseif(FLTK_FOUND AND TARGET fltk::fltk)
  set(BSPLINE_FLTK_TARGET fltk::fltk)
  message(STATUS "FLTK ${FLTK_VERSION} (CMake package in ${FLTK_DIR})")
else()
  find_path(FLTK_INCLUDE_DIR FL/Fl.H)
  find_library(FLTK_LIBRARY NAMES fltk)
  if(NOT FLTK_INCLUDE_DIR OR NOT FLTK_LIBRARY)
    bspline_fltk_not_found()
  endif()
  # Included as system headers so that the toolkit's own warnings do not
  # drown ours.
  target_include_directories(fltk_toolkit SYSTEM INTERFACE ${FLTK_INCLUDE_DIR})
  bspline_fltk_platform_libraries(fltk_platform_libraries)
  target_link_libraries(fltk_toolkit INTERFACE ${FLTK_LIBRARY} ${fltk_platform_libraries})
  message(STATUS "FLTK library ${FLTK_LIBRARY}, headers in ${FLTK_INCLUDE_DIR}")
endif()
if(BSPLINE_FLTK_TARGET)
  target_link_libraries(fltk_toolkit INTERFACE ${BSPLINE_FLTK_TARGET})
endif()

# Which toolkit the gui tests run on: FLTK's version from its headers, and
# what it draws through: Xlib (FLTK 1.3 on X11, and 1.4 built X11-only) and
# GDI (FLTK 1.3 on Windows, 1.4 built with FLTK_GRAPHICS_GDIPLUS=OFF) draw
# exact pixels; Cairo (FLTK 1.4's default Linux build), GDI+ (its default
# Windows build) and Quartz (macOS) antialias. The tests compare exact pixels
# only on xlib and gdi.
list(GET FLTK_INCLUDE_DIR 0 fltk_headers)
file(STRINGS "${fltk_headers}/FL/Enumerations.H" fltk_version_lines
  REGEX "^#define[ \t]+FL_(MAJOR|MINOR|PATCH)_VERSION[ \t]+[0-9]+")
set(fltk_version_parts)
foreach(part MAJOR MINOR PATCH)
  string(REGEX MATCH "FL_${part}_VERSION[ \t]+([0-9]+)" unused "${fltk_version_lines}")
  list(APPEND fltk_version_parts "${CMAKE_MATCH_1}")
endforeach()
string(REPLACE ";" "." fltk_version "${fltk_version_parts}")
set(BSPLINE_FLTK_VERSION "${fltk_version}")
set(fltk_config_lines "")
if(EXISTS "${fltk_headers}/FL/fl_config.h")
  file(STRINGS "${fltk_headers}/FL/fl_config.h" fltk_config_lines
    REGEX "^#define[ \t]+FLTK_USE_(CAIRO|X11|WAYLAND)([ \t]|$)")
endif()
if(WIN32)
  # GDI+ is a build option of FLTK 1.4 that no installed header records: the
  # toolkit's library (static, or the DLL) calls GDI+ by name or it does not.
  set(fltk_library_file "${FLTK_LIBRARY}")
  if(BSPLINE_FLTK_TARGET)
    get_target_property(fltk_library_file ${BSPLINE_FLTK_TARGET} LOCATION)
  endif()
  file(STRINGS "${fltk_library_file}" fltk_gdiplus_calls REGEX "GdiplusStartup" LIMIT_COUNT 1)
  if(fltk_gdiplus_calls)
    set(fltk_drawing gdiplus)
  else()
    set(fltk_drawing gdi)
  endif()
elseif(APPLE AND NOT fltk_config_lines MATCHES "FLTK_USE_X11")
  set(fltk_drawing quartz)
elseif(fltk_config_lines MATCHES "FLTK_USE_CAIRO")
  set(fltk_drawing cairo)
else()
  set(fltk_drawing xlib)
endif()
set(BSPLINE_FLTK_DRAWING ${fltk_drawing})
message(STATUS "FLTK ${BSPLINE_FLTK_VERSION}, drawing through ${BSPLINE_FLTK_DRAWING}")
# Drawing through Xlib, the editor sends its lines to the X server as
# segment lists itself (editor/xlib_renderer.cpp).
if(fltk_drawing STREQUAL xlib)
  find_package(X11 REQUIRED)
  target_link_libraries(fltk_toolkit INTERFACE X11::X11)
endif()
# The editor's renderer is the file named after the backend
# (editor/CMakeLists.txt).

# Whether this FLTK runs as a native Wayland client where a Wayland
# compositor is (FLTK 1.4's default Linux build): the gui tests then run
# under a Wayland compositor too.
if(fltk_config_lines MATCHES "FLTK_USE_WAYLAND")
  set(BSPLINE_FLTK_WAYLAND ON)
else()
  set(BSPLINE_FLTK_WAYLAND OFF)
endif()
