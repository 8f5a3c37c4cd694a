# shellcheck shell=bash
# Sourced by the benchmark scripts: the cores this script may run on, the
# check of the core counts asked for against them, and the page cache of a
# cold or a warm run.

# The cores this script may run on, one per line.
allowed_cpus() {
  local list range
  list=$(taskset -pc $$ | sed 's/.*: //')
  for range in ${list//,/ }; do
    if [[ $range == *-* ]]; then
      seq "${range%-*}" "${range#*-}"
    else
      echo "$range"
    fi
  done
}

# Fills the array cpus and sets core_counts to all of them when empty; exits
# when a count asked for is more than there are.
choose_cores() {
  local n
  mapfile -t cpus < <(allowed_cpus)
  core_counts=${core_counts:-${#cpus[@]}}
  for n in $core_counts; do
    if ! [[ $n =~ ^[0-9]+$ ]] || [ "$n" -lt 1 ] || [ "$n" -gt "${#cpus[@]}" ]; then
      echo "cannot use $n cores: this script may run on ${#cpus[@]} (${cpus[*]})" >&2
      exit 2
    fi
  done
}

# Sets caches from the value of -k: cold, warm or both; false for any other.
cache_option() {
  case $1 in
    cold|warm) caches=$1 ;;
    both) caches="cold warm" ;;
    *) return 1 ;;
  esac
}

# Exits when a cold run is asked for without the root a drop of the page
# cache needs.
check_caches() {
  if [[ $caches == *cold* ]] && [ "$(id -u)" != 0 ]; then
    echo "a cold cache needs root (to drop the page cache); use -k warm" >&2
    exit 2
  fi
}

# Before a run: no output left at $1, nothing dirty that the run would pay
# to write back, and for a cold run ($2) nothing cached.
clear_for() {
  rm -rf "$1"
  sync
  if [ "$2" = cold ]; then
    echo 3 > /proc/sys/vm/drop_caches
  fi
}
