#!/usr/bin/env bash
# Cloud cache image benchmark: starts a Swift of its own on loopback, puts a
# writer-made target into it and counts, in the proxy's log, the bytes and
# requests the fetcher takes to list one folder into an empty cache image and
# to prepare a restore of 10% of the files, against the bytes those need.
#
#   scripts/bench-relink.sh [WORK_DIR] [relink_bench options]
#                            (default WORK_DIR: build/bench-relink)
#
# Prints a table (markdown) and, per operation, the folders listed and any
# object fetched twice. Not run by CI.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${OVRE_BUILD_DIR:-$top/build}
work=${1:-$build/bench-relink}
shift || true

if [ ! -x "$build/bench/relink_package/relink_bench" ]; then
  cmake --build "$build" -j2 --target relink_bench
fi
mkdir -p "$work"
work=$(cd "$work" && pwd)
swift_dir=$work/swift
trap 'bash "$top/scripts/swift-server.sh" stop "$swift_dir" >/dev/null 2>&1 || true' EXIT
bash "$top/scripts/swift-server.sh" start "$swift_dir" >/dev/null
"$build/bench/relink_package/relink_bench" --auth-env "$swift_dir/auth.env" \
  --proxy-log "$swift_dir/log/proxy.log" --upload "$top/tests/support/swift_upload.py" --work "$work" "$@"
