#!/bin/sh
# Runs a GUI test program on a display of its own (xvfb-run -a picks a free
# one): 1280x1024 unless OVRE_XVFB_SCREEN says another ("1366x768x24"), at the
# dpi of OVRE_XVFB_DPI when set. In the sanitizer build the X keyboard library
# hands strndup a counted string without its end mark, which the strict string
# check takes for an overflow: that one check is off for these programs only.
# The programs suppress the leaks of libraries that are not ours at exit; the
# list of suppressions used is no report and stays out of the report folder.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}strict_string_checks=0:print_suppressions=0"
export ASAN_OPTIONS
exec xvfb-run -a -s "-screen 0 ${OVRE_XVFB_SCREEN:-1280x1024x24}${OVRE_XVFB_DPI:+ -dpi $OVRE_XVFB_DPI}" "$@"
