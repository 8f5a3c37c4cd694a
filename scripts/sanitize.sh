#!/usr/bin/env bash
# Builds every test program with AddressSanitizer and UndefinedBehaviorSanitizer
# with clang, together with the fuzz targets (scripts/sanitize-build.sh), and
# runs the whole CTest suite with them: every test, the replay of every fuzz
# target's seeds and kept inputs, and a short fuzz run of each target. Any
# sanitizer report fails the run, also one from a child process or a death
# test. OVRE_SANITIZE_BUILD_DIR names the build folder, OVRE_JOBS sets the
# build and test parallelism (default nproc).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${OVRE_JOBS:-$(nproc)}
build=$("$top/scripts/sanitize-build.sh" | tail -n 1)

# Reports go to files, one per process, so that none is lost in a child's
# stderr or passes as the expected death of a death test. Tests that drop to
# another user write there too, so the folder lies outside the build folder,
# which only its owner may enter.
chmod 0700 "$build"
reports=$(mktemp -d "${TMPDIR:-/tmp}/ovre-sanitizer-reports.XXXXXX")
trap 'rm -rf "$reports"' EXIT
chmod 1777 "$reports"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:log_path=$reports/asan
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:log_path=$reports/ubsan

status=0
(cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 900) || status=$?

if [ -n "$(ls -A "$reports")" ]; then
  echo "sanitizer reports:" >&2
  for report in "$reports"/*; do
    echo "=== $report" >&2
    cat "$report" >&2
  done
  status=1
fi
exit $status
