#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test and the
# format check (scripts/lint.sh format: clang-format over the lines changed
# since scripts/format-base; clang-tidy over the whole tree, `lint.sh tidy`,
# takes about an hour of CPU and stays out of this run); then runs the whole suite once more
# under AddressSanitizer and UndefinedBehaviorSanitizer from a build folder
# outside the tree, and the local restore tests under ThreadSanitizer.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${OVRE_BUILD_DIR:-$top/build}

"$top/scripts/install-deps.sh"
# Only their owner may enter the build folders, as in a clone in root's home:
# a test that acts as another user must not lean on reaching the build's files.
mkdir -p "$build"
chmod 0700 "$build"
"$top/scripts/build.sh"
(cd "$build" && ctest --output-on-failure -j "$(nproc)" --timeout 600)
OVRE_BUILD_DIR=$build "$top/scripts/lint.sh" format

# Every test program with ASan and UBSan, built outside the source tree.
"$top/scripts/sanitize.sh"

# Small files of a restore are written by helper threads: run the restore
# tests once more under ThreadSanitizer.
"$top/scripts/sanitize-threads.sh"
