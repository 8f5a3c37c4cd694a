# Sourced by the benchmark scripts: the cores this script may run on, and the
# check of the core counts asked for against them.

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
