#!/usr/bin/env bash
# Restore benchmark: (a) one 1 GiB file of incompressible data, (b) 20,000
# files of 1 to 64 KiB, (c) 100,000 files of 1 KiB in one folder and (d) the
# tree of (b) backed up as three versions, each changing a tenth of the files,
# the last one restored (its chunks lie in the buckets of all three). Copies
# of one folder, as the desktop makes them: (e) a folder of 100,000 files of
# 1 KiB, (f) a folder of 10 such files beside it (so a list of 100,000 rows
# for a copy of ten) and (g) a folder of 5,000 folders of one file. Each is
# restored from a plain LZ4 target and from an encrypted target, against `cp -a`
# of the source (the copy floor) and, when Debian's restic is there, `restic
# restore` from a local restic repository of the same source (the same three
# snapshots for (d)). Everything lies in one work folder on one disk (~7 GiB).
#
#   scripts/bench-restore.sh [-c CORES[,CORES...]] [-k cold|warm|both] [WORK_DIR] [SET...]
#       CORES  how many cores each run may use: ours, `cp -a` and restic alike
#              are pinned with taskset to the first CORES of the cores this
#              script may run on (default: all of them); one pass per count
#       -k     cold: the page cache dropped before each run (needs root);
#              warm: the inputs read once before; both (the default)
#       WORK_DIR  default build/bench-restore; SET: big tree small multi
#                 folder-files folder-few folder-folders (default: all)
#
# Every restored tree is compared with its source: contents, modes, sizes
# and modification times. Prints one table, a row per set, kind, cache and
# core count: our seconds and throughput, the ratios against restic and
# `cp -a` (their time over ours; above 1 is faster), our peak resident memory,
# our CPU seconds per restored GiB, the cores we kept busy (CPU time over wall
# time) and the cores the rest of the machine kept busy meanwhile. Not run by CI.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${OVRE_BUILD_DIR:-$top/build}
# shellcheck source=bench-cores.sh
source "$top/scripts/bench-cores.sh"

usage() {
  sed -n '11,18p' "$0" >&2
  exit 2
}

core_counts=""
caches="cold warm"
while getopts "c:k:h" opt; do
  case $opt in
    c) core_counts=${OPTARG//,/ } ;;
    k) cache_option "$OPTARG" || usage ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
work=${1:-$build/bench-restore}
shift || true
sets=${*:-big tree small multi folder-files folder-few folder-folders}

choose_cores
check_caches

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
export RESTIC_PASSWORD=bench-password

mkdir -p "$work"
src=$work/source
if [ ! -d "$src/tree" ] || [ ! -d "$src/small" ] || [ ! -d "$src/tree-v3" ] || [ ! -d "$src/copy100k" ] ||
  [ ! -d "$src/copy5k" ]; then
  echo "making the source data ..." >&2
  "$bench" source "$src"
fi

# The folders a set backs up, oldest first; the last one is restored.
set_folders() {
  case $1 in
    multi) echo "$src/tree $src/tree-v2 $src/tree-v3" ;;
    folder-files|folder-few) echo "$src/copy100k" ;;
    folder-folders) echo "$src/copy5k" ;;
    *) echo "$src/$1" ;;
  esac
}

# The folder of the share a set copies; "." for the whole share.
set_path() {
  case $1 in
    folder-files|folder-folders) echo f ;;
    folder-few) echo g ;;
    *) echo . ;;
  esac
}

# The target a set restores from: sets of one source share one.
set_repo() {
  case $1 in
    folder-few) echo "$work/repo-folder-files-$2" ;;
    *) echo "$work/repo-$1-$2" ;;
  esac
}

prepare_set() {
  local set=$1 folders kind folder
  folders=$(set_folders "$set")
  for kind in lz4 enc; do
    if [ ! -d "$(set_repo "$set" "$kind")" ]; then
      echo "writing the $kind target of $set ..." >&2
      "$bench" target "${folders// /:}" "$(set_repo "$set" "$kind")" "$kind"
    fi
  done
  # restic restores whole snapshots here: no baseline for a folder's copy.
  if [ "$(set_path "$set")" = . ] && [ "$have_restic" = 1 ] && [ ! -d "$work/restic-$set" ]; then
    restic init -q --repo "$work/restic-$set" >/dev/null
    for folder in $folders; do
      (cd "$folder" && restic backup -q --repo "$work/restic-$set" . >/dev/null)
    done
  fi
}

# Busy seconds of the whole machine so far (every core, every process).
machine_busy() {
  awk -v hz="$(getconf CLK_TCK)" '/^cpu / { printf "%.2f", ($2 + $3 + $4 + $7 + $8 + $9) / hz }' /proc/stat
}

# Runs a command pinned to the chosen cores; leaves "seconds peak_kib
# cpu_seconds" in $work/.run. restore_bench times its own child; the rest go
# through time.
pinned() {
  if [ "$1" = "$bench" ]; then
    local s kib result cpu
    taskset -c "$pin" "$@" > "$work/.bench" || true
    read -r s kib result cpu < "$work/.bench" || true
    if [ "${result:-}" != 0 ]; then
      echo "our restore failed (result ${result:-none}): $*" >&2
      exit 1
    fi
    echo "$s $kib $cpu" > "$work/.run"
    return
  fi
  if ! taskset -c "$pin" /usr/bin/time -f "%e %M %U %S" -o "$work/.time" "$@" >/dev/null 2>&1; then
    echo "failed: $*" >&2
    exit 1
  fi
  awk '{ printf "%s %s %.2f\n", $1, $2, $3 + $4 }' "$work/.time" > "$work/.run"
}

# A listing of what is compared besides the contents: kind, mode, a file's
# size and the modification time to the microsecond (what a target records)
# of everything below a folder.
listing() {
  (cd "$1" && find . -mindepth 1 -printf '%P %y %m %s %T@\n') |
    awk '{ if ($2 == "d") $4 = "-"; $5 = substr($5, 1, index($5, ".") + 6); print }' | LC_ALL=C sort
}

check_same() {
  local what=$1 from=$2 to=$3
  if ! diff -r -q "$from" "$to" >/dev/null; then
    echo "$what: the restored tree differs from the source" >&2
    exit 1
  fi
  if ! cmp -s <(listing "$from") <(listing "$to"); then
    echo "$what: modes, sizes or times differ from the source:" >&2
    diff <(listing "$from") <(listing "$to") | head -5 >&2
    exit 1
  fi
}

# One timed run of a tool into out/ under the cache state; sets the globals
# run_s, run_kib, run_cpu and run_others (cores busy outside the run).
timed_run() {
  local cache=$1 out=$2 busy_before busy_after
  shift 2
  clear_for "$out" "$cache"
  busy_before=$(machine_busy)
  pinned "$@"
  read -r run_s run_kib run_cpu < "$work/.run"
  busy_after=$(machine_busy)
  run_others=$(awk -v a="$busy_before" -v b="$busy_after" -v c="$run_cpu" -v s="$run_s" \
    'BEGIN { o = (b - a - c) / s; printf "%.1f", o < 0 ? 0 : o }')
}

# Each tool runs cold first, which warms the cache for its warm run; with
# warm runs alone the first run only warms. runs_of NAME OUT CHECK RESTORED
# CMD...: with CHECK, the source that RESTORED (in OUT) must equal.
runs_of() {
  local name=$1 out=$2 check=$3 restored=$4 cache
  shift 4
  if [[ $caches != *cold* ]]; then
    clear_for "$out" warm
    pinned "$@"
  fi
  for cache in $caches; do
    timed_run "$cache" "$out" "$@"
    if [ -n "$check" ]; then
      check_same "$name ($cache, $cores cores)" "$check" "$restored"
    fi
    eval "${name}_${cache}=\"$run_s $run_kib $run_cpu $run_others\""
    echo "  $name $cache: $run_s s, $((run_kib / 1024)) MiB, $run_cpu CPU s" >&2
  done
  rm -rf "$out"
}

rows=$work/.rows
: > "$rows"
load_start=$(cut -d' ' -f1-3 /proc/loadavg)
for cores in $core_counts; do
  pin=$(IFS=,; echo "${cpus[*]:0:$cores}")
  for set in $sets; do
    prepare_set "$set"
    folders=$(set_folders "$set")
    last=${folders##* }
    version=1
    [ "$set" = multi ] && version=3
    path=$(set_path "$set")
    copied=$last
    restored=$work/out
    if [ "$path" != . ]; then
      copied=$last/$path
      restored=$work/out/$(basename "$path")
    fi
    bytes=$(du -sb "$copied" | cut -f1)
    echo "$set on $cores cores ($pin) ..." >&2
    # Only our restores are compared with the source: the baselines are
    # taken as they come.
    runs_of cp "$work/cp-$set" "" "" cp -a "$copied" "$work/cp-$set"
    restic_cold="" restic_warm=""
    if [ "$path" = . ] && [ "$have_restic" = 1 ]; then
      runs_of restic "$work/out-restic" "" "" \
        restic restore latest -q --repo "$work/restic-$set" --target "$work/out-restic"
    fi
    for kind in lz4 enc; do
      runs_of "ours_$kind" "$work/out" "$copied" "$restored" "$bench" restore "$(set_repo "$set" "$kind")" "$kind" "$work/out" \
        "$version" "$path"
      for cache in $caches; do
        eval "ours=\$ours_${kind}_$cache; base_cp=\$cp_$cache; base_restic=\${restic_$cache:-}"
        read -r s kib cpu others <<< "$ours"
        read -r cp_s _ <<< "$base_cp"
        restic_s=""
        [ -n "$base_restic" ] && read -r restic_s restic_kib _ <<< "$base_restic"
        awk -v set="$set" -v kind="$kind" -v cache="$cache" -v cores="$cores" -v b="$bytes" -v s="$s" \
          -v kib="$kib" -v cpu="$cpu" -v others="$others" -v cp="$cp_s" -v r="${restic_s:-0}" \
          -v rkib="${restic_kib:-0}" 'BEGIN {
            gib = b / 1073741824
            vs_restic = "-"; restic_s = "-"; restic_mib = "-"
            if (r > 0) {
              vs_restic = sprintf("%.2f", r / s); restic_s = sprintf("%.2f", r); restic_mib = sprintf("%.0f", rkib / 1024)
            }
            printf "%s %s %s %d %.2f %.0f %s %.2f %.0f %.2f %.1f %s %s %s\n", set, kind, cache, cores, s,
              b / 1048576 / s, vs_restic, cp / s, kib / 1024, cpu / gib, cpu / s, others, restic_s, restic_mib
          }' >> "$rows"
      done
    done
  done
done

{
  echo "set kind cache cores seconds MiB/s x_restic x_cp_a peak_MiB cpu_s/GiB cores_used others_busy restic_s restic_MiB"
  cat "$rows"
} | column -t
echo "load average at the start: $load_start; at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "others_busy: cores kept busy by every other process during our run (the whole machine's busy time less ours)"
awk '$7 != "-" && (worst == "" || $7 + 0 < worst + 0) { worst = $7; what = $1 " " $2 " " $3 " on " $4 " cores" }
     END { if (worst != "") print "worst ratio against restic: " worst "x, " what }' "$rows"
