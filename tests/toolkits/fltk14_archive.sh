# shellcheck shell=bash
# Sourced by the stages that build FLTK 1.4 from its source archive
# (run_toolkits.sh, tests/cross/run_windows.sh).
#
# fltk14_archive_or_skip WHAT: sets ARCHIVE to BSPLINE_FLTK14_ARCHIVE; when
# that is not set or names no file, says that WHAT is skipped and how to run
# it, and ends the stage with status 0 (a skip is not a failure).
fltk14_archive_or_skip() {
  local what=$1
  ARCHIVE=${BSPLINE_FLTK14_ARCHIVE:-}
  if [ -z "$ARCHIVE" ]; then
    echo "skipped $what: BSPLINE_FLTK14_ARCHIVE is not set."
    echo "To run them, set it to FLTK 1.4's source archive, e.g."
    echo "  BSPLINE_FLTK14_ARCHIVE=\$PWD/../shared/vendor/fltk-1.4.5-source.tar.gz ./build.sh test"
    exit 0
  fi
  if [ ! -f "$ARCHIVE" ]; then
    echo "skipped $what: BSPLINE_FLTK14_ARCHIVE names no file ($ARCHIVE)."
    exit 0
  fi
}
