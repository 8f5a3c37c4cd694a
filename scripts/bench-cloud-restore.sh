#!/usr/bin/env bash
# Cloud restore benchmark: starts a throw-away Swift on loopback, restores one
# selection through vantry from it and from the same target on the local
# disk, and prints the time ratio, the bytes downloaded against the bytes
# needed and the peak restore-cache size. Not run by CI.
#
#   scripts/bench-cloud-restore.sh [WORK_DIR] [DATA_MIB]   (default: build/bench-cloud-restore, 256)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${OVRE_BUILD_DIR:-$top/build}
work=${1:-$build/bench-cloud-restore}
mib=${2:-256}

cmake --build "$build" -j2 --target cloud_restore_bench
mkdir -p "$work"
store="$work/swift"
bash "$top/scripts/swift-server.sh" start "$store" > /dev/null
trap 'bash "$top/scripts/swift-server.sh" stop "$store" > /dev/null' EXIT
# shellcheck disable=SC1091
. "$store/auth.env"
export ST_AUTH ST_USER ST_KEY
OVRE_LOGFILE="$work/bench.log" "$build/bench/cloud_restore_package/cloud_restore_bench" "$work/run" "$mib"
