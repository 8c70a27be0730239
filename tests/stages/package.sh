#!/usr/bin/env bash
# The package stage of the test command: makes a release as `./build.sh
# package` does (cmake/packaging/make_release.sh) and checks it as the
# people who install it meet it.
#
#   BSPLINE_FLTK14_ARCHIVE=/path/to/fltk-1.4.5-source.tar.gz tests/stages/package.sh
#
# 1. Linting: lintian --pedantic over the Debian packages, failing on errors
#    and warnings; rpmlint over the RPMs with the project's settings
#    (cmake/packaging/rpm/rpmlint.toml); what the RPMs hold and require; the
#    changelog in each package, and the README the man page names in the
#    editor's.
# 2. Installed (as root, where none of the packages is installed yet):
#    `apt-get install ./*_amd64.deb`; the installed /usr/bin/bspline-editor passes
#    the window and start-picture end-to-end tests; the examples build
#    against the installed libbspline-dev with find_package and with
#    pkg-config and print the right curve, and a package of them would
#    depend on libbspline1 of this version or later (its shlibs file); `apt-get purge` leaves no file of
#    the packages and no entry in the loader's cache behind.
# 3. python3-bspline installed with apt in a clean Debian 12 amd64 system
#    made once with debootstrap and cached (package_python.sh): its Depends
#    bring python3 and numpy, the module imports from dist-packages and
#    computes (check_python_package.py), and `apt-get purge` leaves nothing.
# 4. The arm64 Debian packages (lintian'd as in 1), in a Debian 12 arm64
#    system run through qemu-user, made once with debootstrap and cached
#    (package_arm64.sh):
#    `apt-get install ./*_arm64.deb` pulls in every dependency; the installed
#    editor passes the window and start-picture tests there; libbspline-dev
#    builds examples/quick_start.cpp with find_package and with pkg-config,
#    and it prints what the README shows; python3-bspline imports and
#    computes as in 3; `apt-get purge` leaves nothing.
# 5. Under wine, in a prefix of its own: the installer runs silently (/S);
#    the installed editor passes the window test and shows its own icon;
#    the Start-menu shortcut and the uninstall entry exist; the uninstaller
#    removes them and everything else the installer put there. The unpacked portable zip
#    runs. The development zip, unpacked into a folder with a space in its
#    name, builds the examples with the MinGW-w64 compiler through
#    find_package and through pkg-config, and names no folder of the build
#    machine.
# 6. Reproducible: a second release from a clone of the repository in another
#    folder, with a space in its name, on another host name, as another user,
#    in another time zone and locale (see varied_environment), must give the
#    same SHA256SUMS; a file that differs is named, and diffoscope (where
#    installed) says how.
#
# What needs a tool that is missing is skipped, and the stage says which and
# the apt-get line; the Windows files and their checks need
# BSPLINE_FLTK14_ARCHIVE as the Windows stage does. The work folder
# build-sh/package-stage/ is removed after a pass and kept after a failure.
set -euo pipefail
source "$(dirname "$0")/common.sh"
# The end-to-end checks of the installed editors judge screenshots: they need
# the Python with numpy and PIL that the plain build's configure found.
TEST_PYTHON=$(cache_value "$(preset_dir plain)" E2E_PYTHON 2>/dev/null || true)
TEST_PYTHON=${TEST_PYTHON:-/usr/bin/python3}
WORK="$ROOT/build-sh/package-stage"
RELEASE="$WORK/release"
DEBS=(libbspline1 libbspline-dev bspline-editor)
EXAMPLES=(evaluate_and_refine quick_start)
started=$(date +%s)
INSTALLED_DEBS=0
source "$(dirname "$0")/package_arm64.sh"
source "$(dirname "$0")/package_python.sh"

fail() {
  echo "FAILED: $*" >&2
  echo "(work folder kept: $WORK)" >&2
  exit 1
}

# run LOG COMMAND...: runs the command with its output in LOG, shown on failure.
run() {
  quietly "$@" || fail "$2"
}

# missing TOOL...: the tools among these that are not installed.
missing() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || printf '%s ' "$tool"
  done
}

# skip WHAT PACKAGES: says that WHAT is skipped, and what to install.
skip() {
  echo "skipped $1: install them with: apt-get install $2 (./build.sh test does)"
}

# The one released file whose name matches the pattern.
released() {
  local found
  found=$(find "$RELEASE" -maxdepth 1 -name "$1")
  [ -n "$found" ] && [ "$(printf '%s\n' "$found" | wc -l)" -eq 1 ] ||
    fail "expected one released $1, found: ${found:-none}"
  printf '%s\n' "$found"
}

# check_examples WAY DIR [wine]: the examples built one way into DIR print
# the curve the B-spline formulas give; with wine, the Windows programs.
check_examples() {
  local way=$1 dir=$2 launcher=(${3:+wine}) suffix=${3:+.exe}
  local example
  for example in "${EXAMPLES[@]}"; do
    "${launcher[@]}" "$dir/$example$suffix" >"$dir/$example.raw" 2>"$dir/$example.err" ||
      fail "$example built $way does not run: $(tail -n 5 "$dir/$example.err")"
    tr -d '\r' <"$dir/$example.raw" >"$dir/$example.out"
  done
  "$PYTHON" "$ROOT/tests/stages/consumers/check_example_output.py" "$dir/evaluate_and_refine.out" ||
    fail "evaluate_and_refine built $way printed wrong values"
  "$PYTHON" "$ROOT/tests/stages/consumers/check_quick_start_output.py" "$dir/quick_start.out" ||
    fail "quick_start built $way printed wrong values"
  echo "  the examples built $way print the expected curve"
}

# build_examples WAY DIR [CMAKE OPTIONS...]: the examples, built by CMake
# against a bspline found by find_package.
build_examples() {
  local way=$1 dir=$2
  shift 2
  mkdir -p "$dir"
  run "$dir.log" cmake -S "$ROOT/examples" -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@"
  run "$dir.log" cmake --build "$dir" -j "$JOBS"
}

# compile_examples DIR COMPILER FLAGS: the examples compiled with the flags
# pkg-config gives, split as a shell splits them (pkg-config escapes a
# space in a path with a backslash).
compile_examples() {
  local dir=$1 compiler=$2 flags=() example
  eval "flags=($3)"
  mkdir -p "$dir"
  for example in "${EXAMPLES[@]}"; do
    run "$dir.log" "$compiler" -std=c++17 -Wall -Wextra -Werror "$ROOT/examples/$example.cpp" \
      "${flags[@]}" -o "$dir/$example"
  done
}

make_release() {
  step "package: a release, as ./build.sh package makes it"
  run "$WORK/release.log" "$ROOT/cmake/packaging/make_release.sh" "$RELEASE"
  grep '^note:' "$WORK/release.log" || true
  sed -n '/^made in/,$p' "$WORK/release.log"
}

lint_packages() {
  step "package: lintian and rpmlint"
  if [ -n "$(missing lintian)" ]; then
    skip "lintian over the Debian packages" lintian
  else
    lintian --pedantic --fail-on error,warning "$RELEASE"/*.deb >"$WORK/lintian.log" 2>&1 ||
      { cat "$WORK/lintian.log"; fail "lintian found errors or warnings in the Debian packages"; }
    echo "lintian --pedantic: no errors or warnings in $(for deb in "$RELEASE"/*.deb; do
      dpkg-deb -f "$deb" Package; done | sort -u | xargs) ($(for deb in "$RELEASE"/*.deb; do
      dpkg-deb -f "$deb" Architecture; done | sort -u | xargs))"
  fi
  if [ -n "$(missing rpmlint)" ]; then
    skip "rpmlint over the RPMs" rpmlint
  else
    rpmlint -c "$ROOT/cmake/packaging/rpm/rpmlint.toml" "$RELEASE"/*.rpm >"$WORK/rpmlint.log" 2>&1 ||
      { cat "$WORK/rpmlint.log"; fail "rpmlint found errors or warnings in the RPMs"; }
    grep -E "^ *[0-9]+ packages and" "$WORK/rpmlint.log"
  fi
  check_rpm_contents
  check_documents
}

# rpm_has QUERY RPM LINE: rpm -qp QUERY (l: files, R: requirements) of the
# package lists that line.
rpm_has() {
  local lines
  lines=$(rpm -qp"$1" "$2" 2>/dev/null)
  grep -qxF "$3" <<<"$lines"
}

# What each RPM holds and requires: the same split as the Debian packages.
check_rpm_contents() {
  local libs devel editor
  libs=$(released 'bspline-libs-*.rpm')
  devel=$(released 'bspline-devel-*.rpm')
  editor=$(released 'bspline-editor-*.rpm')
  rpm_has l "$libs" /usr/lib64/libbspline.so.1 || fail "bspline-libs holds no libbspline.so.1"
  rpm_has l "$devel" /usr/include/bspline/cubic_bspline.h || fail "bspline-devel holds no headers"
  rpm_has l "$devel" /usr/lib64/pkgconfig/bspline.pc || fail "bspline-devel holds no bspline.pc"
  rpm_has l "$editor" /usr/bin/bspline-editor || fail "bspline-editor holds no program"
  rpm_has R "$devel" "bspline-libs = $(rpm -qp --qf '%{VERSION}-%{RELEASE}' "$libs")" ||
    fail "bspline-devel does not require its bspline-libs"
  rpm_has R "$editor" "libbspline.so.1()(64bit)" || fail "bspline-editor does not require libbspline.so.1"
  rpm_has P "$devel" "pkgconfig(bspline) = $(rpm -qp --qf '%{VERSION}' "$devel")" ||
    fail "bspline-devel does not provide pkgconfig(bspline) (is pkg-config missing where it was made?)"
  echo "the RPMs hold the library, the development files and the editor, and require each other"
}

# package_file PACKAGE PATH: the file at PATH in the package (.deb or .rpm),
# on stdout; source_file NAME: the file NAME of the sources released.
package_file() {
  case $1 in
    *.deb) dpkg-deb --fsys-tarfile "$1" | tar -xOf - ".$2" ;;
    *.rpm) rpm2archive -n - <"$1" | tar -xOf - ".$2" ;;
  esac
}
source_file() { git -C "$ROOT" show "HEAD:$1"; }

# has_document PACKAGE PATH NAME: the package holds NAME of the sources at
# PATH, as it is or compressed (PATH ends in .gz).
has_document() {
  local unpack=(cat)
  [[ $2 == *.gz ]] && unpack=(gunzip)
  cmp -s <(package_file "$1" "$2" | "${unpack[@]}") <(source_file "$3")
}

# Each Linux package carries the project's changelog, and the editor's the
# README that its man page names: Debian's compressed in
# /usr/share/doc/PACKAGE/ (changelog.gz, README.md.gz), the RPMs' as they are.
check_documents() {
  local format package file editor page readme
  for format in deb rpm; do
    for file in "$RELEASE"/*."$format"; do
      package=$(basename "$file")
      if [ "$format" = deb ]; then
        package=${package%%_*}
        has_document "$file" "/usr/share/doc/$package/changelog.gz" CHANGELOG.md ||
          fail "$package has no /usr/share/doc/$package/changelog.gz that holds CHANGELOG.md"
      else
        package=$(rpm -qp --qf '%{NAME}' "$file")
        has_document "$file" "/usr/share/doc/$package/CHANGELOG.md" CHANGELOG.md ||
          fail "$package has no /usr/share/doc/$package/CHANGELOG.md as the sources have it"
      fi
    done
    for editor in "$RELEASE"/bspline-editor[-_]*."$format"; do
      page=$(package_file "$editor" /usr/share/man/man1/bspline-editor.1.gz | gunzip)
      readme=$(readme_of_man_page <<<"$page")
      [ -n "$readme" ] || fail "the man page's SEE ALSO names no README: $(grep -A3 'SEE ALSO' <<<"$page")"
      has_document "$editor" "$readme" README.md ||
        fail "$(basename "$editor") has no $readme, which its man page names, that holds README.md"
    done
    echo "each .$format holds the changelog, and the editor's the README its man page names ($readme)"
  done
}

# check_shlibs PROGRAM: what a Debian package of PROGRAM, linked against the
# installed libbspline1, gets as its dependency from dpkg-shlibdeps (through
# libbspline1's shlibs file): libbspline1 of this version or any later one,
# as a later 1.x keeps the ABI.
check_shlibs() {
  local dir="$WORK/shlibs-consumer" depends relation version installed
  mkdir -p "$dir/debian/consumer/usr/bin"
  printf 'Source: consumer\n\nPackage: consumer\nArchitecture: any\n' >"$dir/debian/control"
  cp "$1" "$dir/debian/consumer/usr/bin/"
  depends=$(cd "$dir" && dpkg-shlibdeps -O "debian/consumer/usr/bin/$(basename "$1")" 2>"$dir.log") ||
    fail "dpkg-shlibdeps on a program linked against libbspline1: $(cat "$dir.log")"
  [[ $depends =~ libbspline1\ \(([<>=]+)\ ([^\)]+)\) ]] ||
    fail "a program linked against libbspline1 does not depend on it: $depends"
  relation=${BASH_REMATCH[1]} version=${BASH_REMATCH[2]}
  installed=$(dpkg-query -W -f='${Version}' libbspline1)
  [ "$relation" = ">=" ] && dpkg --compare-versions "$installed" ge "$version" ||
    fail "libbspline1's shlibs make a program built against it depend on libbspline1 ($relation $version), not on this version or later ($installed)"
  echo "a program built against libbspline1 $installed depends on libbspline1 (>= $version)"
}

# The system that the checks of installed packages below look at: the
# machine's own, or with SYSTEM_ROOT set the one in that folder, whose
# programs run through chroot in a clean environment (package_arm64.sh).
SYSTEM_ROOT=""
in_system() {
  if [ -z "$SYSTEM_ROOT" ]; then
    "$@"
  else
    env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 DEBIAN_FRONTEND=noninteractive \
      chroot "$SYSTEM_ROOT" "$@"
  fi
}

# Whether the loader's cache lists libbspline.so.1.
loader_knows_library() {
  local cache
  cache=$(in_system ldconfig -p)
  grep -q 'libbspline\.so\.1 ' <<<"$cache"
}

# owned_paths PACKAGE...: the files and folders the packages own, one a line.
owned_paths() {
  local package
  for package in "$@"; do
    in_system dpkg -L "$package"
  done | sort -u
}

# check_purged OWNED: after `apt-get purge`, nothing is left of the paths
# the packages owned (owned_paths) but folders that hold other files or
# belong to other packages, and the loader's cache no longer lists the
# library.
check_purged() {
  local path left=()
  while IFS= read -r path; do
    [ -e "$SYSTEM_ROOT$path" ] || [ -L "$SYSTEM_ROOT$path" ] || continue
    if [ ! -d "$SYSTEM_ROOT$path" ] ||
      { [ -z "$(ls -A "$SYSTEM_ROOT$path")" ] && ! in_system dpkg-query -S "$path" >/dev/null 2>&1; }; then
      left+=("$path")
    fi
  done <<<"$1"
  [ ${#left[@]} -eq 0 ] || fail "apt-get purge left behind: ${left[*]}"
  ! loader_knows_library || fail "libbspline.so.1 is still in the loader's cache after the purge"
}

# check_installed_editor LOG BUILD [VARIABLE=VALUE...]: the installed
# /usr/bin/bspline-editor, packed in build-sh/package/BUILD, passes the
# window and start-picture end-to-end tests; the variables (such as
# BSPLINE_LAUNCHER) say how it is started.
check_installed_editor() {
  local log=$1 build="$ROOT/build-sh/package/$2"
  shift 2
  run "$log" env "$@" \
    "BSPLINE_FLTK_VERSION=$(cache_value "$build" BSPLINE_FLTK_VERSION)" \
    "BSPLINE_FLTK_DRAWING=$(cache_value "$build" BSPLINE_FLTK_DRAWING)" \
    "$TEST_PYTHON" "$ROOT/tests/e2e/editor_e2e_test.py" /usr/bin/bspline-editor WindowTest StartPictureTest
}

remove_debs() {
  if [ "$INSTALLED_DEBS" = 1 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq -o DPkg::Lock::Timeout=300 "${DEBS[@]}" \
      >"$WORK/purge.log" 2>&1
    INSTALLED_DEBS=0
  fi
}

check_installed_debs() {
  step "package: the Debian packages installed with apt-get"
  if [ "$(id -u)" -ne 0 ]; then
    echo "skipped installing the Debian packages: that needs root"
    return 0
  fi
  local package
  for package in "${DEBS[@]}"; do
    if [ "$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null)" = "install ok installed" ]; then
      echo "skipped installing the Debian packages: $package is installed already, and the stage removes what it installs"
      return 0
    fi
  done
  local debs=()
  for package in "${DEBS[@]}"; do
    debs+=("$(released "${package}_*_$(dpkg --print-architecture).deb")")
  done
  INSTALLED_DEBS=1
  run "$WORK/install.log" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=300 "${debs[@]}"
  loader_knows_library || fail "libbspline.so.1 is not in the loader's cache (the ldconfig trigger)"
  echo "installed ${DEBS[*]}; libbspline.so.1 is in the loader's cache"

  check_installed_editor "$WORK/installed-e2e.log" deb
  echo "/usr/bin/bspline-editor passes the window and start-picture tests"

  local dir="$WORK/debian-consumers"
  (
    unset CMAKE_PREFIX_PATH PKG_CONFIG_PATH
    build_examples "with find_package" "$dir/find-package"
    grep -qx 'bspline_DIR:PATH=/usr/lib/[^/]*/cmake/bspline' "$dir/find-package/CMakeCache.txt" ||
      fail "find_package did not find the installed package: $(grep '^bspline_DIR' "$dir/find-package/CMakeCache.txt")"
    check_examples "with find_package against libbspline-dev" "$dir/find-package"
    check_shlibs "$dir/find-package/quick_start"
    compile_examples "$dir/pkg-config" c++ "$(pkg-config --cflags --libs bspline)"
    check_examples "with pkg-config against libbspline-dev" "$dir/pkg-config"
  )

  local owned
  owned=$(owned_paths "${DEBS[@]}")
  remove_debs
  check_purged "$owned"
  echo "apt-get purge removed every file of the packages, and the library from the loader's cache"
}

# A fresh wine prefix in the work folder, on an X server of the stage's own
# as the default display (wine's desktop process stays on the first one it
# finds); one wineserver for all that runs under it.
start_wine() {
  start_x_server 1280x1024x24
  export WINEPREFIX="$WORK/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  unset WINEPATH
  run "$WORK/wineboot.log" env WINEARCH=win64 wineboot --init
  wineserver --wait
  wineserver --persistent
  wineboot </dev/null >/dev/null 2>&1
}

stop_wine() {
  if [ -n "${WINEPREFIX:-}" ]; then
    wineserver --kill 2>/dev/null || true
    unset WINEPREFIX
  fi
}

# Every file and folder under the prefix's C: drive but the temporary
# folders, where NSIS unpacks its helpers and the uninstaller its copy.
drive_c_listing() {
  (cd "$WINEPREFIX/drive_c" && find . ! -path '*/Temp/*' ! -path '*/Temp' | sort)
}

uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\bspline-editor'

check_windows_installer() {
  local setup folder shortcut before
  setup=$(released '*-win64-setup.exe')
  folder="$WINEPREFIX/drive_c/Program Files/B-spline Editor"
  shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/B-spline Editor.lnk"
  # A 64-bit program (64-bit wine cannot start a 32-bit installer) with the
  # editor's icon.
  local format
  format=$(x86_64-w64-mingw32-objdump -f "$setup")
  grep -q 'file format pei-x86-64' <<<"$format" || fail "the installer is not a 64-bit program: $format"
  run "$WORK/setup-program.log" "$TEST_PYTHON" "$ROOT/tests/stages/check_windows_program.py" \
    x86_64-w64-mingw32-objdump "$setup" --gui --icon "$ROOT/editor/desktop/bspline-editor.ico"
  before=$(drive_c_listing)
  run "$WORK/setup.log" wine "$setup" /S
  for file in bspline-editor.exe LICENSE Uninstall.exe; do
    [ -f "$folder/$file" ] || fail "the installer put no $file into $folder"
  done
  [ -f "$shortcut" ] || fail "the installer made no Start-menu shortcut ($shortcut)"
  wine reg query "$uninstall_key" >"$WORK/uninstall-entry.txt" 2>&1 ||
    fail "the installer made no uninstall entry: $(cat "$WORK/uninstall-entry.txt")"
  for value in DisplayName DisplayVersion UninstallString QuietUninstallString DisplayIcon; do
    grep -q "^ *$value " "$WORK/uninstall-entry.txt" || fail "the uninstall entry has no $value"
  done
  echo "the 64-bit installer (/S) installed the editor, its license and the uninstaller, a Start-menu shortcut and an uninstall entry"
  run "$WORK/installed-program.log" "$TEST_PYTHON" "$ROOT/tests/stages/check_windows_program.py" \
    x86_64-w64-mingw32-objdump "$folder/bspline-editor.exe" --gui --icon "$ROOT/editor/desktop/bspline-editor.ico"
  (cd "$folder" && run "$WORK/installed-window.log" env BSPLINE_LAUNCHER=wine \
    "$TEST_PYTHON" "$ROOT/tests/e2e/editor_e2e_test.py" bspline-editor.exe WindowTest)
  echo "the installed editor passes the window test"
  BSPLINE_LAUNCHER=wine "$TEST_PYTHON" "$ROOT/tests/stages/check_window_icon.py" \
    "$folder/bspline-editor.exe" "$ROOT/editor/desktop/bspline-editor.ico" ||
    fail "the installed editor's window does not show its icon"

  # The uninstaller runs a copy of itself and returns at once: wait for the
  # folder to go.
  wine "$folder/Uninstall.exe" /S >"$WORK/uninstall.log" 2>&1
  for _ in $(seq 600); do
    [ -e "$folder" ] || break
    sleep 0.1
  done
  ! wine reg query "$uninstall_key" >/dev/null 2>&1 || fail "the uninstaller left the uninstall entry"
  [ ! -e "$shortcut" ] || fail "the uninstaller left the Start-menu shortcut ($shortcut)"
  local after
  after=$(drive_c_listing)
  [ "$before" = "$after" ] ||
    fail "the uninstaller did not remove all that the installer put there: $(diff <(printf '%s\n' "$before") <(printf '%s\n' "$after"))"
  echo "the uninstaller (/S) removed every file, the shortcut and the uninstall entry"
}

check_portable_zip() {
  local dir="$WORK/portable zip"
  mkdir -p "$dir"
  run "$WORK/unzip.log" unzip -q "$(released '*-win64-portable.zip')" -d "$dir"
  (cd "$dir"/bspline-*-win64 && run "$WORK/portable-window.log" env BSPLINE_LAUNCHER=wine \
    "$TEST_PYTHON" "$ROOT/tests/e2e/editor_e2e_test.py" bspline-editor.exe WindowTest)
  echo "the editor from the unpacked portable zip passes the window test"
}

check_development_zip() {
  local dir="$WORK/mingw dev"
  mkdir -p "$dir"
  run "$WORK/unzip.log" unzip -q "$(released '*-win64-mingw.zip')" -d "$dir"
  local prefix
  prefix=$(echo "$dir"/bspline-*-win64)
  local leaked
  leaked=$(grep -rlF -e "$ROOT" -e "/build-sh/" "$prefix" || true)
  [ -z "$leaked" ] || fail "the development zip names a folder of the build machine in: $leaked"
  grep -q '^prefix=${pcfiledir}/' "$prefix/lib/pkgconfig/bspline.pc" ||
    fail "bspline.pc in the development zip does not find its prefix from its own place"
  # Linked -static, as the project links its own programs, so that they
  # need no DLL of the MinGW runtime beside them.
  build_examples "with find_package (MinGW-w64)" "$WORK/mingw-find-package" \
    --toolchain "$ROOT/cmake/toolchains/mingw-x86_64.cmake" "-DCMAKE_PREFIX_PATH=$prefix" \
    -DCMAKE_EXE_LINKER_FLAGS=-static
  check_examples "with find_package against the development zip (MinGW-w64, under wine)" \
    "$WORK/mingw-find-package" wine
  compile_examples "$WORK/mingw-pkg-config" x86_64-w64-mingw32-g++-posix \
    "-static $(PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" pkg-config --cflags --libs bspline)"
  check_examples "with pkg-config against the development zip (MinGW-w64, under wine)" \
    "$WORK/mingw-pkg-config" wine
}

check_windows_files() {
  step "package: the Windows installer and zips under wine"
  if [ -z "$(find "$RELEASE" -maxdepth 1 -name '*-win64-setup.exe')" ]; then
    echo "skipped the Windows checks: the release has no Windows files (see above)"
    return 0
  fi
  local absent
  absent=$(missing wine wineserver wineboot Xvfb xdotool xprop unzip pkg-config x86_64-w64-mingw32-objdump)
  if [ -n "$absent" ]; then
    skip "the Windows checks (no $absent)" "wine wine64 xvfb xdotool x11-utils unzip pkg-config"
    return 0
  fi
  start_wine
  check_windows_installer
  check_portable_zip
  check_development_zip
  stop_wine
}

# What the second release varies beside its folder, as Debian's
# reproducible-builds checks vary a build: the host and domain name, the user
# and home, the time zone, the locale and the umask. The names need a UTS
# namespace of the release's own, the user a user namespace that maps
# another user id to this one (unshare, which needs root); where they cannot
# be had, they are not varied and VARIED says so. The FLTK builds it uses
# stay where they are cached (BSPLINE_CACHE_DIR).
SECOND_USER=4242
SECOND_HOST="second-builder"
varied_environment() {
  VARIED="folder, time zone, locale, umask, home"
  VARY=(env HOME="$WORK/second home" USER=second-builder LOGNAME=second-builder
    TZ=Pacific/Kiritimati LANG=fr_FR.UTF-8 LC_ALL=fr_FR.UTF-8 LANGUAGE=fr
    BSPLINE_CACHE_DIR="$BSPLINE_CACHE" sh -c 'umask 002 && exec "$@"' sh)
  mkdir -p "$WORK/second home"
  if [ "$(hostname)" != "$SECOND_HOST" ] && unshare --uts true 2>/dev/null; then
    VARIED="$VARIED, host and domain name"
    local user=()
    if unshare --user --map-user="$SECOND_USER" --map-group="$SECOND_USER" true 2>/dev/null; then
      VARIED="$VARIED, user id $(id -u) -> $SECOND_USER"
      user=(unshare --user "--map-user=$SECOND_USER" "--map-group=$SECOND_USER")
    fi
    VARY=(unshare --uts sh -c 'hostname "$1" && domainname "$1.example" && shift && exec "$@"' sh
      "$SECOND_HOST" "${user[@]}" "${VARY[@]}")
  else
    VARIED="$VARIED (not the host name or the user: unshare --uts cannot run here)"
  fi
}

check_reproducible() {
  step "package: reproducible, from a clone in another folder, on another host"
  local copy="$WORK/second copy/bspline" second="$WORK/second release"
  run "$WORK/clone.log" git clone -q --no-hardlinks "$ROOT" "$copy"
  varied_environment
  echo "varied: $VARIED"
  run "$WORK/second-release.log" "${VARY[@]}" "$copy/cmake/packaging/make_release.sh" "$second"
  if cmp -s "$RELEASE/SHA256SUMS" "$second/SHA256SUMS"; then
    echo "the second release, made in '$copy', has the same SHA256SUMS:"
    sed 's/^/  /' "$second/SHA256SUMS"
    return 0
  fi
  local file differing=()
  while read -r _ file; do
    cmp -s "$RELEASE/$file" "$second/$file" || differing+=("$file")
  done <"$RELEASE/SHA256SUMS"
  for file in "${differing[@]}"; do
    echo "$file differs between the two releases"
    if command -v diffoscope >/dev/null; then
      diffoscope --text "$WORK/diffoscope-$file.txt" "$RELEASE/$file" "$second/$file" >/dev/null 2>&1 || true
      head -n 40 "$WORK/diffoscope-$file.txt"
      echo "(all of it: $WORK/diffoscope-$file.txt)"
    fi
  done
  diff "$RELEASE/SHA256SUMS" "$second/SHA256SUMS" || true
  fail "the release is not reproducible: ${differing[*]:-SHA256SUMS lists other files}"
}

step "package: releases as people install them"
absent=$(missing git cmake dpkg-shlibdeps file rpmbuild)
if [ -n "$absent" ]; then
  skip "the package stage (no $absent)" "git cmake dpkg-dev file rpm"
  exit 0
fi
if [ -z "${BSPLINE_FLTK14_ARCHIVE:-}" ] || [ ! -f "$BSPLINE_FLTK14_ARCHIVE" ]; then
  echo "the Windows files are skipped: BSPLINE_FLTK14_ARCHIVE names no FLTK 1.4 source archive (see the README)"
elif [ -n "$(missing x86_64-w64-mingw32-g++-posix makensis)" ]; then
  skip "the Windows files (no $(missing x86_64-w64-mingw32-g++-posix makensis))" \
    "g++-mingw-w64-x86-64-posix nsis"
fi
unmount_under "$WORK"
rm -rf "$WORK"
mkdir -p "$WORK"
on_exit remove_debs
on_exit stop_wine
make_release
lint_packages
check_installed_debs
check_python_debs
check_arm64_debs
check_windows_files
check_reproducible
rm -rf "$WORK"
echo "the package stage took $(($(date +%s) - started)) s"
