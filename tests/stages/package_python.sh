# shellcheck shell=bash
# python3-bspline in the package stage: tests/stages/package.sh sources this
# file after package_arm64.sh, whose Debian 12 systems it shares, and calls
# check_python_debs after the amd64 checks; check_arm64_debs calls
# check_python_module in the arm64 system.
#
# The amd64 package is installed where nothing else is: a Debian 12 amd64
# system made once by debootstrap --variant=minbase into the cache
# ($BSPLINE_CACHE/debian12-amd64/), entered with chroot in a throwaway copy
# of it, as the arm64 system is. There `apt-get install ./libbspline1_*.deb
# ./python3-bspline_*.deb` must pull in python3 and numpy from the archive by
# the package's own Depends, the module must import and compute
# (check_python_package.py), and `apt-get purge` must leave nothing behind.

PYTHON_DEB=python3-bspline
AMD64_CACHE="$BSPLINE_CACHE/debian12-amd64/$(printf '%s\n' "$ARM64_SUITE" | sha256sum | cut -c1-12)"
AMD64_WORK="$WORK/amd64"

# check_python_module WORK WHAT: in the system WORK/root (SYSTEM_ROOT), the
# installed module imports from dist-packages and computes what the B-spline
# formulas give (check_python_package.py); WHAT names it in the output.
check_python_module() {
  cp "$ROOT/tests/stages/check_python_package.py" "$1/root/tmp/"
  run "$1/python.log" in_system python3 -I /tmp/check_python_package.py
  echo "$2 imports and computes: $(tail -n 1 "$1/python.log")"
}

check_python_debs() {
  step "package: python3-bspline in a clean Debian 12 amd64 system"
  local arch started library module
  arch=$(dpkg --print-architecture)
  started=$(date +%s)
  if [ -z "$(find "$RELEASE" -maxdepth 1 -name "${PYTHON_DEB}_*_$arch.deb")" ]; then
    echo "skipped the checks of $PYTHON_DEB: the release has none for $arch (see above)"
    return 0
  fi
  systems_possible "the clean $arch system" || return 0
  library=$(released "libbspline1_*_$arch.deb")
  module=$(released "${PYTHON_DEB}_*_$arch.deb")
  unmount_under "$AMD64_CACHE"
  build_once "$AMD64_CACHE" "a Debian 12 $arch system from $ARCHIVE_URI with debootstrap (a few minutes)" \
    make_system "$arch" "$AMD64_CACHE" ||
    fail "debootstrap could not make the $arch system (log: $AMD64_CACHE/build.log)"
  copy_system "$AMD64_CACHE" "$AMD64_WORK"
  cp "$library" "$module" "$AMD64_WORK/root/tmp/debs/"
  # shellcheck disable=SC2034  # the system that in_system and check_purged look at
  local SYSTEM_ROOT="$AMD64_WORK/root"
  run "$AMD64_WORK/update.log" in_system apt-get update
  ! in_system python3 -c '' 2>/dev/null || fail "the clean system has python3 before the install"
  run "$AMD64_WORK/install.log" in_system apt-get install -y --no-install-recommends \
    "/tmp/debs/$(basename "$library")" "/tmp/debs/$(basename "$module")"
  echo "apt-get install ./libbspline1_*.deb ./${PYTHON_DEB}_*.deb installed them and the" \
    "$(($(grep -c '^Setting up' "$AMD64_WORK/install.log") - 2)) packages they need from the archive"
  check_python_module "$AMD64_WORK" "$PYTHON_DEB, in the clean system,"
  local owned
  owned=$(owned_paths libbspline1 "$PYTHON_DEB")
  run "$AMD64_WORK/purge.log" in_system apt-get purge -y libbspline1 "$PYTHON_DEB"
  check_purged "$owned"
  echo "apt-get purge removed every file of the two packages"
  remove_system_copy "$AMD64_WORK"
  echo "the $PYTHON_DEB checks took $(($(date +%s) - started)) s"
}
