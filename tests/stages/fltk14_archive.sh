# shellcheck shell=bash
# Sourced by the stages that build FLTK 1.4 from its source archive
# (tests/stages/toolkits.sh and windows.sh).
#
# fltk14_archive_or_skip WHAT: sets ARCHIVE to BSPLINE_FLTK14_ARCHIVE; when
# that is not set or names no file, says that WHAT is skipped and how to run
# it, and ends the stage with status 0 (a skip is not a failure).
fltk14_archive_or_skip() {
  local what=$1
  ARCHIVE=${BSPLINE_FLTK14_ARCHIVE:-}
  if [ -z "$ARCHIVE" ]; then
    echo "skipped $what: BSPLINE_FLTK14_ARCHIVE is not set."
  elif [ ! -f "$ARCHIVE" ]; then
    echo "skipped $what: BSPLINE_FLTK14_ARCHIVE names no file ($ARCHIVE)."
  else
    return 0
  fi
  echo "To run them, set it to FLTK 1.4's source archive, fltk-1.4.5-source.tar.gz from"
  echo "FLTK's release page (see the README), e.g."
  echo "  BSPLINE_FLTK14_ARCHIVE=\$HOME/Downloads/fltk-1.4.5-source.tar.gz ./build.sh test"
  exit 0
}
