#!/usr/bin/env bash
# The search for rows no folder reaches, on the road a copy takes: a copy of
# the folder dir/sub of a plain target whose list holds 500, 2,000 and
# 8,000 such rows in each hostile shape (restore_bench lost: folders linked
# by prefixes only, one id shared by all, a loop, a loop of whole folder
# ids, deep chains of true ids
# with names of 1 or 200 bytes, and chains of folders whose rows are gone,
# below dir/sub or beside it), against the copy of the same folder holding
# as many intact folders ("intact", the baseline of the same run).
#
#   scripts/bench-unreached.sh [-c CORES[,CORES...]] [-k cold|warm|both] [-n RUNS] [-r RESTORE_BENCH] [WORK_DIR]
#       CORES  pinned with taskset to the first CORES cores this script may
#              run on (default: all of them); one pass per count
#       -k     cold: the page cache dropped before each run (needs root);
#              warm (the default): the list read once before
#       -n     runs of each copy, of which the median counts (default 5)
#       -r     the restore_bench whose copies are timed (default: the
#              build's); the targets are always written by the build's
#       WORK_DIR  default build/bench-unreached
#
# Each copy runs in a fresh child, at most 300 s and 8 GiB. Prints a
# row per shape, rows, core count and cache: seconds, milliseconds per row
# and peak KiB per row (both above a copy of the same folder with one intact
# row), and the time against the intact copy of as many rows (its seconds
# over ours; above 1 is faster). Not run by CI.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${OVRE_BUILD_DIR:-$top/build}
# shellcheck source=bench-cores.sh
source "$top/scripts/bench-cores.sh"

usage() {
  sed -n '9,18p' "$0" >&2
  exit 2
}

core_counts=""
caches="warm"
restorer=""
runs=5
while getopts "c:k:n:r:h" opt; do
  case $opt in
    c) core_counts=${OPTARG//,/ } ;;
    k) cache_option "$OPTARG" || usage ;;
    n) runs=$OPTARG ;;
    r) restorer=$OPTARG ;;
    *) usage ;;
  esac
done
shift $((OPTIND - 1))
work=${1:-$build/bench-unreached}

if [ ! -x "$build/bench/restore_bench" ]; then
  cmake --build "$build" -j2 --target restore_bench
fi
writer=$build/bench/restore_bench
restorer=${restorer:-$writer}
check_caches
choose_cores

shapes="intact own-prefix shared-id prefix-chain prefix-loop folder-loop chain-1 chain-200 chain-1-top gone-below gone-beside"
sizes="500 2000 8000"
mkdir -p "$work"

target() {
  local repo=$work/repo-$1-$2
  if [ ! -d "$repo" ]; then
    "$writer" lost "$1" "$2" "$repo.part" >/dev/null
    mv "$repo.part" "$repo"
  fi
  echo "$repo"
}

# One timed copy: "seconds peak_kib result", or "- - timeout".
copy_once() {
  local repo=$1 cache=$2 line
  clear_for "$work/out" "$cache"
  if [ "$cache" = warm ]; then
    cat "$repo"/*/Config/@Share/share/1.db > /dev/null
  fi
  if ! line=$(timeout 300 prlimit --as=$((8 << 30)) taskset -c "$pin" \
      "$restorer" restore "$repo" lz4 "$work/out" 1 dir/sub); then
    [ -n "$line" ] || line="- - timeout"
  fi
  read -r s kib result _ <<< "$line"
  rm -rf "$work/out"
  echo "$s $kib $result"
}

# The median seconds and peak of $runs copies, and the last result; a copy
# that did not end ends the runs.
copy() {
  local i line all=""
  for ((i = 0; i < runs; i++)); do
    line=$(copy_once "$1" "$2")
    if [[ $line == -* ]]; then
      echo "$line"
      return
    fi
    all+="$line"$'\n'
  done
  local mid=$(((runs + 1) / 2))
  printf '%s %s %s\n' "$(printf '%s' "$all" | cut -d' ' -f1 | sort -g | sed -n "${mid}p")" \
    "$(printf '%s' "$all" | cut -d' ' -f2 | sort -g | sed -n "${mid}p")" \
    "$(printf '%s' "$all" | tail -n1 | cut -d' ' -f3)"
}

rows=$work/.rows
: > "$rows"
for cores in $core_counts; do
  pin=$(IFS=,; echo "${cpus[*]:0:$cores}")
  for cache in $caches; do
    read -r floor_s floor_kib _ <<< "$(copy "$(target intact 1)" "$cache")"
    for n in $sizes; do
      read -r intact_s _ <<< "$(copy "$(target intact "$n")" "$cache")"
      for shape in $shapes; do
        read -r s kib result <<< "$(copy "$(target "$shape" "$n")" "$cache")"
        echo "  $shape $n on $cores cores ($cache): $s s, $kib KiB, result $result" >&2
        awk -v shape="$shape" -v n="$n" -v cores="$cores" -v cache="$cache" -v s="$s" -v kib="$kib" \
          -v result="$result" -v fs="$floor_s" -v fk="$floor_kib" -v is="$intact_s" 'BEGIN {
            if (s == "-") { printf "%s %d %d %s - - - - %s\n", shape, n, cores, cache, result; exit }
            ms = (s - fs) * 1000 / n; if (ms < 0) ms = 0
            k = (kib - fk) / n; if (k < 0) k = 0
            printf "%s %d %d %s %.3f %.4f %.2f %.2f %s\n", shape, n, cores, cache, s, ms, k, is / s, result
          }' >> "$rows"
      done
    done
  done
done

{
  echo "shape rows cores cache seconds ms/row KiB/row x_intact result"
  cat "$rows"
} | column -t
# Flat per row: the work of 8,000 rows against 500, per row, for each shape.
awk '$5 != "-" { ms[$1 " " $3 " " $4, $2] = $6; kib[$1 " " $3 " " $4, $2] = $7; key[$1 " " $3 " " $4] = 1 }
     $5 == "-" { late = late " " $1 "@" $2 }
     END {
       worst_ms = 0; worst_kib = 0
       for (k in key) {
         if (!((k, 500) in ms) || !((k, 8000) in ms)) continue
         r = (ms[k, 8000] + 0.01) / (ms[k, 500] + 0.01); if (r > worst_ms) { worst_ms = r; wm = k }
         r = (kib[k, 8000] + 0.5) / (kib[k, 500] + 0.5); if (r > worst_kib) { worst_kib = r; wk = k }
       }
       printf "worst growth per row from 500 to 8,000 rows: time %.2fx (%s), peak memory %.2fx (%s)\n",
         worst_ms, wm, worst_kib, wk
       print "goal: both at most 2x (linear in the list whatever its shape)"
       if (late != "") print "did not end within 300 s or 8 GiB:" late
     }' "$rows"
