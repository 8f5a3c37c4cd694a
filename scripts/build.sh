#!/usr/bin/env bash
# Configures and builds the whole tree into build/ (or $OVRE_BUILD_DIR).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${OVRE_BUILD_DIR:-$top/build}

# ccache hits across fresh clones: paths are hashed relative to the clone.
export CCACHE_BASEDIR=$top
export CCACHE_NOHASHDIR=1

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j "$(nproc)"
