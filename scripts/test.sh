#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${OVRE_BUILD_DIR:-$top/build}

"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 600

# The index readers take damaged input from disk: run their tests once more
# under AddressSanitizer and UndefinedBehaviorSanitizer.
"$top/scripts/sanitize-index.sh"

# Small files of a restore are written by helper threads: run the restore
# tests once more under ThreadSanitizer.
"$top/scripts/sanitize-threads.sh"
