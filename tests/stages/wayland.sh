#!/usr/bin/env bash
# The gui tests again with the editor as a native Wayland client, on each of
# three headless compositors in turn (docs/wayland.md):
#   sway    (wlroots), CTest label `sway`
#   mutter  (GNOME),   CTest label `mutter`
#   KWin    (KDE),     CTest label `kwin`
# All three carry the label `wayland`. The harness (tests/harness/) starts
# each compositor privately: its own runtime folder and, for mutter and KWin,
# its own session bus, with PipeWire and WirePlumber for mutter; as the user
# `nobody` when run as root.
#
#   tests/stages/wayland.sh BUILD_DIR
#
# BUILD_DIR is a build tree configured against FLTK 1.4's default build
# (Wayland and Cairo); the FLTK 1.4 stage (tests/stages/toolkits.sh)
# calls it for its default build. A compositor whose programs or packages
# are missing is skipped, saying why and what to install; that is not a
# failure. Each compositor's run prints how long it took.
set -euo pipefail
BUILD=${1:?usage: tests/stages/wayland.sh BUILD_DIR}
source "$(dirname "$0")/common.sh"
# The tests' Python, as the build's configure found it.
TEST_PYTHON=$(cache_value "$BUILD" E2E_PYTHON)

# missing_of PROGRAM...: the programs that are not on PATH.
missing_of() {
  local absent=()
  for program in "$@"; do
    command -v "$program" >/dev/null || absent+=("$program")
  done
  echo "${absent[*]}"
}

# python_lacks MODULE...: the modules the tests' Python cannot import.
python_lacks() {
  local absent=()
  for module in "$@"; do
    "$TEST_PYTHON" -c "import $module" 2>/dev/null || absent+=("python3 module $module")
  done
  echo "${absent[*]}"
}

# gstreamer_lacks ELEMENT...: the GStreamer elements that are not installed.
gstreamer_lacks() {
  local absent=()
  for element in "$@"; do
    gst-inspect-1.0 "$element" >/dev/null 2>&1 || absent+=("GStreamer element $element")
  done
  echo "${absent[*]}"
}

# run_on COMPOSITOR "PACKAGES" MISSING [TARGET]: the tests labelled
# COMPOSITOR, after building their input client TARGET; skipped, with the
# apt-get line, when something is MISSING or the configure made no such tests.
run_on() {
  local compositor=$1 packages=$2 missing=$3 target=${4:-}
  step "gui tests on Wayland ($compositor), FLTK 1.4 (default build)"
  if [[ $missing =~ [^[:space:]] ]]; then
    echo "skipped the $compositor tests: $missing not found."
    echo "To run them: apt-get install $packages"
    return 0
  fi
  if ctest --test-dir "$BUILD" -N -L "^$compositor\$" | grep -q "Total Tests: 0"; then
    echo "skipped the $compositor tests: the configure in $BUILD made none (it found no"
    echo "wayland-client, xkbcommon or wayland-scanner for their input client, or"
    echo "no plasma-wayland-protocols for KWin's; see $BUILD/configure.log)."
    echo "To run them: apt-get install libwayland-dev libxkbcommon-dev libwayland-bin $packages"
    return 0
  fi
  [ -z "$target" ] || cmake --build "$BUILD" --target "$target"
  local started=$SECONDS
  ctest --test-dir "$BUILD" -L "^$compositor\$" --output-on-failure
  echo "the $compositor tests took $((SECONDS - started)) s"
}

# The tests run from a build folder that only its owner may enter, as a clone
# in root's home (mode 700) or in a folder from mktemp -d is: nothing that
# the compositors' user `nobody` needs may come from there. The folder gets
# its mode back at the end.
mode=$(stat -c %a "$BUILD")
on_exit "chmod $mode $(printf '%q' "$BUILD")"
chmod 700 "$BUILD"

run_on sway "sway grim util-linux" "$(missing_of sway swaymsg grim setpriv)" wayland_virtual_input
run_on mutter "mutter pipewire wireplumber gstreamer1.0-pipewire gstreamer1.0-tools \
gstreamer1.0-plugins-base dbus python3-dbus python3-gi" \
  "$(missing_of mutter pipewire wireplumber gst-launch-1.0 gst-inspect-1.0 dbus-daemon setpriv) \
$(python_lacks dbus gi) $(gstreamer_lacks pipewiresrc videoconvert fdsink)"
breeze=""
compgen -G "/usr/lib/*/qt5/plugins/org.kde.kdecoration2/breezedecoration.so" >/dev/null ||
  breeze="the Breeze window decoration"
run_on kwin "kwin-wayland kwin-style-breeze plasma-wayland-protocols dbus python3-dbus" \
  "$(missing_of kwin_wayland dbus-daemon setpriv) $(python_lacks dbus) $breeze" wayland_fake_input
