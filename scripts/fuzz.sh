#!/usr/bin/env bash
# The long fuzz campaign, without CTest: builds the fuzz targets of fuzz/ in
# the clang sanitizer build (scripts/sanitize-build.sh) and runs each one for
# RUNS inputs from its seeds, its kept inputs and the corpus earlier campaigns
# grew (<build>/fuzz/corpus/<target>/). An input that crashes, leaks, hangs
# or runs out of memory is kept as fuzz/regressions/<target>/<kind>-<sha1>,
# where every build replays it as a test, and the target goes on with the
# runs left (at most 3 findings per target).
#
#   scripts/fuzz.sh [-r RUNS] [-j PARALLEL] [target...]
#
# RUNS defaults to 1000000 (a release campaign; -r 100000 for a quick look),
# PARALLEL (targets at once) to 2; no target names every target. Prints one line per target: runs, coverage (edges and
# features), seconds and findings; exits 1 when anything was kept.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
runs=1000000
parallel=2
while getopts "r:j:" opt; do
  case $opt in
    r) runs=$OPTARG ;;
    j) parallel=$OPTARG ;;
    *) echo "usage: $0 [-r RUNS] [-j PARALLEL] [target...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))

all=$(sed -n 's/^ovre_add_fuzz_target(\([a-z0-9_]*\).*/\1/p' "$top/fuzz/CMakeLists.txt")
targets=("$@")
[ ${#targets[@]} -gt 0 ] || read -r -a targets <<<"$(echo $all)"
programs=()
for t in "${targets[@]}"; do
  grep -qx "$t" <<<"$all" || { echo "unknown fuzz target: $t" >&2; exit 2; }
  programs+=("fuzz_$t")
done
build=$("$top/scripts/sanitize-build.sh" --target "${programs[@]}" fuzz_seed_corpus | tail -n 1)
work=$build/fuzz/campaign
mkdir -p "$work"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# One target's campaign; its figures go to $work/<target>.result.
campaign() {
  local t=$1 left=$runs findings=0 started done_runs cov ft log status artifact kept
  local corpus=$build/fuzz/corpus/$t seeds=$build/fuzz/seeds/$t regressions=$top/fuzz/regressions/$t
  local dirs=("$corpus" "$seeds")
  mkdir -p "$corpus" "$work/$t"
  [ -d "$regressions" ] && dirs+=("$regressions")
  started=$(date +%s)
  done_runs=0 cov=? ft=?
  while [ "$left" -gt 0 ]; do
    log=$work/$t.log
    rm -f "$work/$t"/*
    status=0
    "$build/fuzz/fuzz_$t" -runs="$left" -timeout=20 -print_final_stats=1 \
      -artifact_prefix="$work/$t/" "${dirs[@]}" >"$log" 2>&1 || status=$?
    # The last status line: "#<runs> <event> cov: <edges> ft: <features> ...".
    local last
    last=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
    local n=${last%% *}
    n=${n#\#}
    [[ $n =~ ^[0-9]+$ ]] || n=0
    # A run that ended cleanly counts its inputs exactly.
    local units
    units=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    [[ $units =~ ^[0-9]+$ ]] && n=$units
    done_runs=$((done_runs + n))
    left=$((left - n))
    [ -n "$last" ] && cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last") \
                  && ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
    [ "$status" -eq 0 ] && break
    artifact=$(ls "$work/$t"/ 2>/dev/null | head -n 1)
    if [ -z "$artifact" ]; then
      echo "fuzz_$t failed without an input to keep; see $log" >&2
      findings=$((findings + 1))
      break
    fi
    mkdir -p "$regressions"
    kept=$regressions/$artifact
    cp "$work/$t/$artifact" "$kept"
    cp "$log" "$work/$t-$artifact.log"
    echo "fuzz_$t: kept $kept (report: $work/$t-$artifact.log)" >&2
    findings=$((findings + 1))
    [ "$findings" -ge 3 ] && break
    [ -d "$regressions" ] && [[ ! " ${dirs[*]} " =~ " $regressions " ]] && dirs+=("$regressions")
    [ "$n" -gt 0 ] || left=$((left - 1))
  done
  echo "$t runs=$done_runs cov=$cov ft=$ft seconds=$(( $(date +%s) - started )) findings=$findings" \
    >"$work/$t.result"
}

# Only this run's targets: a campaign of other targets may run beside it.
for t in "${targets[@]}"; do
  rm -f "$work/$t.result"
done
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do
    wait -n || true
  done
  campaign "$t" &
done
wait

found=0
for t in "${targets[@]}"; do
  cat "$work/$t.result"
  grep -q 'findings=0$' "$work/$t.result" || found=1
done
exit $found
