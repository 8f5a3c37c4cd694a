#!/usr/bin/env bash
# Builds the index tests and the restore tests (whose chunk reads go through
# the index readers) with AddressSanitizer and UndefinedBehaviorSanitizer
# (OVRE_SANITIZE=ON) into a build folder of their own and runs them. Any
# sanitizer report fails the run. OVRE_SANITIZE_BUILD_DIR names the folder
# (default build-sanitize/), OVRE_JOBS the build parallelism (default nproc).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${OVRE_SANITIZE_BUILD_DIR:-$top/build-sanitize}
jobs=${OVRE_JOBS:-$(nproc)}

export CCACHE_BASEDIR=$top
export CCACHE_NOHASHDIR=1

if [ ! -f "$build/build.ninja" ]; then
  # -O1 with line tables only: a third less compile time, traces keep file:line.
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None "-DCMAKE_CXX_FLAGS=-O1 -g1" -DOVRE_SANITIZE=ON
fi
cmake --build "$build" -j "$jobs" --target index_tests restore_tests

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$build/tests"
for program in index_tests restore_tests; do
  OVRE_LOGFILE=$build/tests/$program.log "./$program"
done
