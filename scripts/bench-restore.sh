#!/usr/bin/env bash
# Restore benchmark: (a) one 1 GiB file of incompressible data, (b) 20,000
# files of 1 to 64 KiB and (c) 100,000 files of 1 KiB in one folder, each restored from a plain LZ4 target and from an
# encrypted target, against `cp -a` of the source (the copy floor) and, when
# Debian's restic is there, `restic restore` from a local restic repository of
# the same source. Everything lies in one work folder on one disk (~5 GiB).
#
#   scripts/bench-restore.sh [WORK_DIR]     (default: build/bench-restore)
#
# Prints throughput ratios (ours / baseline; above 1 is faster), peak
# resident memory and the cores used (CPU time over wall time). Not run by CI.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${OVRE_BUILD_DIR:-$top/build}
work=${1:-$build/bench-restore}

if [ ! -x "$build/bench/restore_bench" ]; then
  cmake --build "$build" -j2 --target restore_bench
fi
bench=$build/bench/restore_bench

if ! command -v restic >/dev/null 2>&1; then
  if [ "$(id -u)" = 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends restic >/dev/null || true
  fi
fi
have_restic=0
command -v restic >/dev/null 2>&1 && have_restic=1

mkdir -p "$work"
src=$work/source
if [ ! -d "$src/tree" ] || [ ! -d "$src/small" ]; then
  echo "making the source data ..."
  "$bench" source "$src"
fi

drop_caches() {
  sync
  echo 3 > /proc/sys/vm/drop_caches 2>/dev/null || true
}

# seconds and peak KiB of a command
timed() {
  /usr/bin/time -f "%e %M" -o "$work/.time" "$@" >/dev/null 2>&1
  cat "$work/.time"
}

export RESTIC_PASSWORD=bench-password
for set in big tree small; do
  bytes=$(du -sb "$src/$set" | cut -f1)
  for kind in lz4 enc; do
    repo=$work/repo-$set-$kind
    if [ ! -d "$repo" ]; then
      echo "writing the $kind target of $set ..."
      "$bench" target "$src/$set" "$repo" "$kind"
    fi
  done
  if [ "$have_restic" = 1 ] && [ ! -d "$work/restic-$set" ]; then
    restic init -q --repo "$work/restic-$set" >/dev/null
    (cd "$src/$set" && restic backup -q --repo "$work/restic-$set" . >/dev/null)
  fi

  rm -rf "$work/cp-$set"; drop_caches
  read -r cp_s cp_kib < <(timed cp -a "$src/$set" "$work/cp-$set")
  rm -rf "$work/cp-$set"

  restic_s=""
  if [ "$have_restic" = 1 ]; then
    rm -rf "$work/out-restic"; drop_caches
    read -r restic_s restic_kib < <(timed restic restore latest -q --repo "$work/restic-$set" --target "$work/out-restic")
    rm -rf "$work/out-restic"
  fi

  for kind in lz4 enc; do
    rm -rf "$work/out"; drop_caches
    read -r ours_s ours_kib result ours_cpu < <("$bench" restore "$work/repo-$set-$kind" "$kind" "$work/out")
    if [ "$result" != 0 ]; then
      echo "restore of $set ($kind) failed with result $result" >&2
      exit 1
    fi
    if ! diff -r -q "$src/$set" "$work/out" >/dev/null; then
      echo "restore of $set ($kind) differs from the source" >&2
      exit 1
    fi
    rm -rf "$work/out"
    mib=$(awk -v b="$bytes" -v s="$ours_s" 'BEGIN { printf "%.0f", b / 1048576 / s }')
    vs_cp=$(awk -v a="$cp_s" -v b="$ours_s" 'BEGIN { printf "%.2f", a / b }')
    line="$set $kind: ${mib} MiB/s, ${vs_cp}x cp -a"
    if [ -n "$restic_s" ]; then
      vs_restic=$(awk -v a="$restic_s" -v b="$ours_s" 'BEGIN { printf "%.2f", a / b }')
      line="$line, ${vs_restic}x restic restore (restic peak $((restic_kib / 1024)) MiB)"
    fi
    cores=$(awk -v c="$ours_cpu" -v s="$ours_s" 'BEGIN { printf "%.1f", c / s }')
    echo "$line; peak memory $((ours_kib / 1024)) MiB, $cores cores"
  done
done
