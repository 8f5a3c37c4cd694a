#!/usr/bin/env bash
# Configures and builds the clang build of scripts/sanitize.sh and
# scripts/fuzz.sh: every target with AddressSanitizer and UndefinedBehaviorSanitizer
# (OVRE_SANITIZE=ON), coverage feedback for libFuzzer on every library and
# the fuzz targets of fuzz/ (OVRE_FUZZ=ON). One build serves three ends: it
# proves the tree builds with clang, runs every test under the sanitizers, and
# runs the fuzz targets.
#
#   scripts/sanitize-build.sh [cmake --build arguments...]
#
# The folder lies outside the source tree, which proves that the tree builds
# from any folder: OVRE_SANITIZE_BUILD_DIR names it (default: a folder beside
# the clone, <clone>-sanitize, or under ${TMPDIR:-/tmp} when that one cannot
# be made). OVRE_JOBS sets the build parallelism (default nproc). The folder's
# path is the last line printed.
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

# A folder an older script configured with another compiler starts afresh.
if [ -f "$build/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' "$build/CMakeCache.txt"; then
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi

# -O1 with line tables only: a third less compile time, traces keep file:line.
# NDEBUG as in the shipped build: the library headers' own asserts stay out.
# Configured every time, so that a folder left by an older script follows.
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None "-DCMAKE_CXX_FLAGS=-O1 -g1 -DNDEBUG" \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DOVRE_SANITIZE=ON -DOVRE_FUZZ=ON -DOVRE_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" "$@" >&2
echo "$build"
