#!/usr/bin/env bash
# Builds every test program with AddressSanitizer and UndefinedBehaviorSanitizer
# (OVRE_SANITIZE=ON) and runs the whole CTest suite with them. Any sanitizer
# report fails the run, also one from a child process or a death test.
#
# The build folder lies outside the source tree, which proves that the tree
# builds and its tests pass from any folder: OVRE_SANITIZE_BUILD_DIR names it
# (default: a folder beside the clone, <clone>-sanitize, or under ${TMPDIR:-/tmp}
# when that one cannot be made). OVRE_JOBS sets the build and test parallelism
# (default nproc).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
jobs=${OVRE_JOBS:-$(nproc)}
build=${OVRE_SANITIZE_BUILD_DIR:-$top-sanitize}
if ! mkdir -p "$build" 2>/dev/null; then
  build=${TMPDIR:-/tmp}/$(basename "$top")-sanitize
  mkdir -p "$build"
fi
build=$(cd "$build" && pwd)

export CCACHE_BASEDIR=$top
export CCACHE_NOHASHDIR=1

# -O1 with line tables only: a third less compile time, traces keep file:line.
# NDEBUG as in the shipped build: the library headers' own asserts stay out.
# Configured every time, so that a folder left by an older script follows.
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None "-DCMAKE_CXX_FLAGS=-O1 -g1 -DNDEBUG" \
      -DOVRE_SANITIZE=ON -DOVRE_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs"

# Reports go to files, one per process, so that none is lost in a child's
# stderr or passes as the expected death of a death test. Tests that drop to
# another user write there too.
reports=$build/sanitizer-reports
rm -rf "$reports"
mkdir -p "$reports"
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
