# shellcheck shell=bash
# The arm64 part of the package stage: tests/stages/package.sh sources this
# file and calls check_arm64_debs after its own checks of the amd64 packages,
# whose functions (run, fail, skip, released, check_installed_editor,
# check_purged ...) it uses.
#
# The release's arm64 Debian packages are checked as someone with a
# Raspberry Pi (64-bit Raspberry Pi OS is Debian 12 for arm64) or another
# arm64 Debian machine meets them, in a Debian 12 arm64 system that the
# kernel runs through qemu-user (binfmt_misc):
#   - `apt-get install ./*_arm64.deb` pulls in every dependency from the
#     archive, and the library is in the loader's cache;
#   - the installed editor, started in that system against the stage's own X
#     server, passes the window and start-picture end-to-end tests;
#   - libbspline-dev builds examples/quick_start.cpp with find_package and
#     with pkg-config, and the program prints what the README shows;
#   - `apt-get purge` leaves no file of the packages behind.
# (lintian checks them in lint_packages, as it checks the amd64 ones.)
#
# The system is made once by debootstrap --arch=arm64 into the cache
# ($BSPLINE_CACHE/debian12-arm64/); each run works in a throwaway copy of it
# (an overlay mount, or a plain copy where overlays cannot be mounted) under
# the stage's work folder, entered with chroot. Besides the base system it
# holds what a developer installs to build against libbspline-dev (g++,
# make, cmake, pkg-config) and the font that the gui tests pin. The archive
# is the Debian one in the machine's own apt sources, read at run time.
# Without root, debootstrap, the kernel's aarch64 handler or access to the
# archive, these checks are skipped with the reason and what to install.

# What the arm64 system holds besides debootstrap's minimal base.
ARM64_SYSTEM_PACKAGES=(g++ make cmake pkg-config fonts-dejavu-core ca-certificates)
ARM64_SUITE=bookworm
ARM64_CACHE="$BSPLINE_CACHE/debian12-arm64/$(printf '%s\n' "$ARM64_SUITE" "${ARM64_SYSTEM_PACKAGES[@]}" |
  sha256sum | cut -c1-12)"
ARM64_WORK="${WORK:?package.sh sets WORK before it sources this file}/arm64"
BINFMT=/proc/sys/fs/binfmt_misc

# The mount points in DIR, the deepest first.
mounts_under() {
  local target
  # /proc/self/mountinfo writes a space in a path as \040.
  awk '{print $5}' /proc/self/mountinfo | while IFS= read -r target; do
    target=$(printf '%b' "$target")
    case "$target" in "$1"/*) printf '%s\n' "$target" ;; esac
  done | sort -r
}

# unmount_under DIR: unmounts everything mounted in DIR (also what a run
# ended by a signal left behind), so that removing DIR removes only its own
# files; fails the stage where that cannot be done.
unmount_under() {
  local target
  for _ in 1 2 3; do
    [ -n "$(mounts_under "$1")" ] || return 0
    mounts_under "$1" | while IFS= read -r target; do
      umount "$target" 2>/dev/null || umount -l "$target" 2>/dev/null || true
    done
  done
  [ -z "$(mounts_under "$1")" ] || fail "could not unmount in $1: $(mounts_under "$1" | xargs)"
}

# Whether the kernel runs aarch64 programs through qemu-user, also inside
# the chroot: the handler's F flag opens the emulator when it is
# registered, so the arm64 system needs no copy of it.
aarch64_handler_ready() {
  [ -f "$BINFMT/qemu-aarch64" ] && grep -qx enabled "$BINFMT/qemu-aarch64" &&
    grep -q '^flags:.*F' "$BINFMT/qemu-aarch64"
}

# Enables qemu-user-static's aarch64 handler where binfmt-support is
# installed but has not done so (a machine that did not boot with it, or
# whose init does not run its service); returns whether it is ready.
enable_aarch64_handler() {
  aarch64_handler_ready && return 0
  command -v update-binfmts >/dev/null && [ -f /usr/share/binfmts/qemu-aarch64 ] || return 1
  if ! mountpoint -q "$BINFMT"; then
    mount -t binfmt_misc binfmt_misc "$BINFMT" 2>/dev/null || return 1
  fi
  update-binfmts --enable qemu-aarch64 >/dev/null 2>&1 || true
  aarch64_handler_ready || return 1
  echo "enabled qemu-user's aarch64 handler in binfmt_misc (update-binfmts --enable qemu-aarch64)"
}

# Sets ARCHIVE_URI to the Debian archive of the machine's apt sources, and
# SECURITY_URI to its security archive (empty when there is none); returns
# 1 when the sources name no Debian archive.
find_archive() {
  local targets
  targets=$(apt-get indextargets --format '$(ORIGIN) $(RELEASE) $(REPO_URI)' 'Created-By: Packages' \
    2>/dev/null | sort -u)
  ARCHIVE_URI=$(awk '$1 == "Debian" && $2 !~ /-/ {print $3; exit}' <<<"$targets")
  SECURITY_URI=$(awk '$1 == "Debian" && $2 ~ /-security$/ {print $3; exit}' <<<"$targets")
  [ -n "$ARCHIVE_URI" ]
}

# A Debian 12 system's apt sources: Debian 12 with its updates and security
# fixes, from the archives that the machine itself uses.
system_sources() {
  echo "deb $ARCHIVE_URI $ARM64_SUITE main"
  echo "deb $ARCHIVE_URI $ARM64_SUITE-updates main"
  [ -z "$SECURITY_URI" ] || echo "deb $SECURITY_URI $ARM64_SUITE-security main"
}

# make_system ARCH CACHE PACKAGE...: makes a Debian 12 system of that
# architecture in CACHE/root with debootstrap, with the packages besides its
# minimal base (run by build_once, whose || turns off set -e here).
make_system() {
  local arch=$1 cache=$2 packages
  shift 2
  packages=$(IFS=,; echo "$*")
  debootstrap --arch="$arch" --variant=minbase ${packages:+"--include=$packages"} "$ARM64_SUITE" \
    "$cache/root" "$ARCHIVE_URI" || return 1
  chroot "$cache/root" apt-get clean
}

make_arm64_system() { make_system arm64 "$ARM64_CACHE" "${ARM64_SYSTEM_PACKAGES[@]}"; }

# remove_system_copy WORK: unmounts a run's copy of a system in WORK and
# removes it with its logs.
remove_system_copy() {
  [ -d "$1" ] || return 0
  unmount_under "$1"
  rm -rf "$1"
}

# copy_system CACHE WORK: makes WORK/root, a copy of the cached system
# CACHE/root for this run, with /proc, the machine's name servers and apt
# sources, and an empty /tmp/debs. However the stage ends, it is unmounted;
# it is removed after a pass (remove_system_copy), and kept after a failure.
copy_system() {
  local cache=$1 work=$2 root="$2/root"
  remove_system_copy "$work"
  mkdir -p "$work/upper" "$work/overlay-work" "$root"
  on_exit "unmount_under $(printf '%q' "$work")"
  if ! mount -t overlay overlay \
    -o "lowerdir=$cache/root,upperdir=$work/upper,workdir=$work/overlay-work" \
    "$root" 2>/dev/null; then
    cp -a "$cache/root/." "$root/"
  fi
  mount -t proc proc "$root/proc" || fail "could not mount /proc in the system in $work"
  cp -L /etc/resolv.conf "$root/etc/resolv.conf"
  system_sources >"$root/etc/apt/sources.list"
  mkdir -p "$root/tmp/debs"
}

# The run's copy of the arm64 system, with the packages in /tmp/debs and the
# examples in /tmp/examples.
copy_arm64_system() {
  copy_system "$ARM64_CACHE" "$ARM64_WORK"
  cp "${ARM64_DEBS[@]}" "$ARM64_WORK/root/tmp/debs/"
  cp -r "$ROOT/examples" "$ARM64_WORK/root/tmp/examples"
}

# systems_possible WHAT: whether the machine can make and enter Debian 12
# systems: root, debootstrap, and the Debian archive of its apt sources within
# reach (find_archive sets ARCHIVE_URI). Otherwise says that WHAT is skipped
# and why, and returns 1.
systems_possible() {
  if [ "$(id -u)" -ne 0 ]; then
    echo "skipped $1: debootstrap, mount and chroot need root"
    return 1
  fi
  if [ -n "$(missing debootstrap)" ]; then
    skip "$1 (no debootstrap)" "debootstrap"
    return 1
  fi
  if ! find_archive; then
    echo "skipped $1: the machine's apt sources name no Debian archive (apt-get update?)"
    return 1
  fi
  if ! /usr/lib/apt/apt-helper download-file "${ARCHIVE_URI}dists/$ARM64_SUITE/InRelease" \
    "$WORK/debian-InRelease" >"$WORK/debian-archive.log" 2>&1; then
    echo "skipped $1: no access to the package archive ${ARCHIVE_URI}:"
    tail -n 2 "$WORK/debian-archive.log"
    return 1
  fi
}

# The quick_start example built in the arm64 system one WAY into the folder
# /tmp/NAME there prints what the README shows, which is what the B-spline
# formulas give.
check_quick_start() {
  local way=$1 name=$2 out="$ARM64_WORK/$2.out"
  in_system "/tmp/$name/quick_start" >"$out" 2>"$ARM64_WORK/$name.err" ||
    fail "quick_start built $way does not run: $(tail -n 5 "$ARM64_WORK/$name.err")"
  "$PYTHON" "$ROOT/tests/readme/check_readme_example.py" "$ROOT/README.md" \
    "$ROOT/examples/quick_start.cpp" "$out" >"$ARM64_WORK/$name.readme" ||
    fail "quick_start built $way does not print what the README shows: $(cat "$ARM64_WORK/$name.readme")"
  "$PYTHON" "$ROOT/tests/stages/consumers/check_quick_start_output.py" "$out" ||
    fail "quick_start built $way printed wrong values"
  echo "  quick_start built $way prints what the README shows"
}

check_arm64_debs() {
  step "package: the arm64 Debian packages in a Debian 12 arm64 system"
  local arm64_started package
  arm64_started=$(date +%s)
  if [ -z "$(find "$RELEASE" -maxdepth 1 -name '*_arm64.deb')" ]; then
    echo "skipped the arm64 checks: the release has no arm64 packages (see above)"
    return 0
  fi
  systems_possible "the arm64 system" || return 0
  if [ -n "$(missing qemu-aarch64-static)" ]; then
    skip "the arm64 system (no qemu-aarch64-static)" "qemu-user-static binfmt-support"
    return 0
  fi
  if ! enable_aarch64_handler; then
    echo "skipped the arm64 system: the kernel runs no aarch64 programs (no enabled qemu-aarch64"
    echo "  handler in $BINFMT); install them with: apt-get install qemu-user-static binfmt-support"
    echo "  (./build.sh test does), and where binfmt_misc is not mounted: mount -t binfmt_misc none $BINFMT"
    return 0
  fi

  # python3-bspline too, where the release has it for arm64.
  local packages=("${DEBS[@]}")
  [ -z "$(find "$RELEASE" -maxdepth 1 -name "${PYTHON_DEB}_*_arm64.deb")" ] || packages+=("$PYTHON_DEB")
  ARM64_DEBS=()
  for package in "${packages[@]}"; do
    ARM64_DEBS+=("$(released "${package}_*_arm64.deb")")
  done
  unmount_under "$ARM64_CACHE"
  build_once "$ARM64_CACHE" "a Debian 12 arm64 system from $ARCHIVE_URI with debootstrap (a few minutes)" \
    make_arm64_system || fail "debootstrap could not make the arm64 system (log: $ARM64_CACHE/build.log)"
  copy_arm64_system
  # The checks of installed packages in package.sh look at this system.
  local SYSTEM_ROOT="$ARM64_WORK/root"
  run "$ARM64_WORK/update.log" in_system apt-get update
  local inside=() deb
  for deb in "${ARM64_DEBS[@]}"; do
    inside+=("/tmp/debs/$(basename "$deb")")
  done
  run "$ARM64_WORK/install.log" in_system apt-get install -y --no-install-recommends "${inside[@]}"
  loader_knows_library || fail "libbspline.so.1 is not in the arm64 system's loader's cache"
  echo "apt-get install ./*_arm64.deb in the arm64 system installed ${packages[*]} and the" \
    "$(($(grep -c '^Setting up' "$ARM64_WORK/install.log") - ${#packages[@]})) packages they need from the archive"
  grep -qx 'Exec=bspline-editor' "$SYSTEM_ROOT/usr/share/applications/bspline-editor.desktop" &&
    [ -x "$SYSTEM_ROOT/usr/bin/bspline-editor" ] || fail "the arm64 system has no menu entry for the editor"

  # The harness's private HOME and fonts are made under TMPDIR, which is
  # the system's /tmp seen from outside; inside, the same path leads there
  # too. The editor reaches the X server through its abstract socket.
  mkdir -p "$SYSTEM_ROOT$SYSTEM_ROOT"
  ln -s /tmp "$SYSTEM_ROOT$SYSTEM_ROOT/tmp"
  check_installed_editor "$ARM64_WORK/e2e.log" deb-arm64 "TMPDIR=$SYSTEM_ROOT/tmp" \
    "BSPLINE_LAUNCHER=chroot $(printf '%q' "$SYSTEM_ROOT")"
  echo "the arm64 editor, in the arm64 system, passes the window and start-picture tests"

  run "$ARM64_WORK/find-package.log" in_system cmake -S /tmp/examples -B /tmp/find-package \
    -DCMAKE_BUILD_TYPE=Release
  run "$ARM64_WORK/find-package.log" in_system cmake --build /tmp/find-package --target quick_start
  grep -qx 'bspline_DIR:PATH=/usr/lib/aarch64-linux-gnu/cmake/bspline' "$SYSTEM_ROOT/tmp/find-package/CMakeCache.txt" ||
    fail "find_package did not find the arm64 package: $(grep '^bspline_DIR' "$SYSTEM_ROOT/tmp/find-package/CMakeCache.txt")"
  check_quick_start "with find_package against the arm64 libbspline-dev" find-package
  local flags=()
  read -ra flags <<<"$(in_system pkg-config --cflags --libs bspline)"
  mkdir -p "$SYSTEM_ROOT/tmp/pkg-config"
  run "$ARM64_WORK/pkg-config.log" in_system c++ -std=c++17 -Wall -Wextra -Werror \
    /tmp/examples/quick_start.cpp "${flags[@]}" -o /tmp/pkg-config/quick_start
  check_quick_start "with pkg-config against the arm64 libbspline-dev" pkg-config

  if [[ " ${packages[*]} " == *" $PYTHON_DEB "* ]]; then
    check_python_module "$ARM64_WORK" "$PYTHON_DEB for arm64, in the arm64 system,"
  fi

  local owned
  owned=$(owned_paths "${packages[@]}")
  run "$ARM64_WORK/purge.log" in_system apt-get purge -y "${packages[@]}"
  check_purged "$owned"
  echo "apt-get purge removed every file of the arm64 packages, and the library from the loader's cache"
  remove_system_copy "$ARM64_WORK"
  echo "the arm64 checks took $(($(date +%s) - arm64_started)) s"
}
