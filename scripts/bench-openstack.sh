#!/usr/bin/env bash
# Object-storage download benchmark: starts a Swift of its own on loopback,
# downloads many small objects and one segmented large object through the
# agent with 1, 2, 4 and 8 helper clients and with `swift download`
# (python3-swiftclient) using as many threads, and stops the Swift again.
#
#   scripts/bench-openstack.sh [WORK_DIR] [openstack_bench options]
#                               (default WORK_DIR: build/bench-openstack)
#
# Prints throughput, ours / swift ratios (above 1 is faster) and the agent's
# requests per object by kind. Not run by CI.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${OVRE_BUILD_DIR:-$top/build}
work=${1:-$build/bench-openstack}
shift || true

if [ ! -x "$build/bench/openstack_package/openstack_bench" ]; then
  cmake --build "$build" -j2 --target openstack_bench
fi
mkdir -p "$work"
swift_dir=$work/swift
trap 'bash "$top/scripts/swift-server.sh" stop "$swift_dir" >/dev/null 2>&1 || true' EXIT
bash "$top/scripts/swift-server.sh" start "$swift_dir" >/dev/null
"$build/bench/openstack_package/openstack_bench" --auth-env "$swift_dir/auth.env" \
  --upload "$top/tests/support/swift_upload.py" --work "$work" "$@"
