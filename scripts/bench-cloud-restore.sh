#!/usr/bin/env bash
# Cloud restore benchmark: starts a throw-away Swift on loopback, restores
# three shapes of target through vantry from it and from the local disk, and
# compares each with `swift download` of exactly the objects it fetched plus
# the local restore; prints the ratios, the bytes fetched against the bytes
# needed, the peak restore cache and the peak memory. Not run by CI.
#
#   scripts/bench-cloud-restore.sh [WORK_DIR] [cloud_restore_bench options]
#        (default WORK_DIR: build/bench-cloud-restore; options: --shapes abc
#         --scale S --clients N --runs R, see bench/cloud_restore_bench.cpp)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${OVRE_BUILD_DIR:-$top/build}
work=${1:-$build/bench-cloud-restore}
shift || true

cmake --build "$build" -j2 --target cloud_restore_bench
mkdir -p "$work"
store="$work/swift"
bash "$top/scripts/swift-server.sh" start "$store" > /dev/null
trap 'bash "$top/scripts/swift-server.sh" stop "$store" > /dev/null' EXIT
OVRE_LOGFILE="$work/bench.log" "$build/bench/cloud_restore_package/cloud_restore_bench" \
  --auth-env "$store/auth.env" --proxy-log "$store/log/proxy.log" \
  --upload "$top/tests/support/swift_upload.py" --work "$work/run" "$@"
