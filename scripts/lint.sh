#!/usr/bin/env bash
# Style checks over every source folder of the tree; scripts/test.sh (and so
# CI) runs `format` and `tidy`.
#   format      clang-format (.clang-format) over the lines changed since the
#               commit named in scripts/format-base: any line that would change
#               fails, with clang-format's own report of it. The tree before
#               that commit was written by hand and is not reformatted wholesale.
#   format-all  one line per file of the whole tree that differs: the number
#               of its lines clang-format would change, and its name. Reports
#               only; it never fails.
#   tidy        clang-tidy (.clang-tidy, desktop/.clang-tidy) over the compile
#               commands of a build folder, with headers of our own folders only.
#
#   scripts/lint.sh [format|format-all|tidy]     (default: format and tidy)
#
# OVRE_BUILD_DIR names the build folder whose compile_commands.json clang-tidy
# reads (default build/, configured by scripts/build.sh); OVRE_JOBS the
# parallelism (default nproc). To format what a branch changed:
#   git clang-format-14 "$(cat scripts/format-base)"
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${OVRE_BUILD_DIR:-$top/build}
jobs=${OVRE_JOBS:-$(nproc)}
what=${1:-all}
folders='base|backup|transfer|ovrededup|managers|worker|desktop|fuzz|tests|bench'
sources=(base backup transfer ovrededup managers worker desktop fuzz tests bench)

if ! command -v clang-format-14 >/dev/null || ! command -v run-clang-tidy-14 >/dev/null; then
  if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends clang-format-14 clang-tidy-14
fi

# "<file> --lines=a:b ..." for each C or C++ file with lines added since $1,
# renames followed, so that a moved file counts only its edited lines.
changed_lines() {
  git diff -U0 -M --no-color --no-ext-diff --diff-filter=AMR "$1" -- "${sources[@]/%//*.cpp}" \
      "${sources[@]/%//*.h}" "${sources[@]/%//*.c}" |
    awk '/^\+\+\+ b\// { file = substr($0, 7) }
         /^@@ / { split($3, added, ","); start = substr(added[1], 2); count = (added[2] == "") ? 1 : added[2]
                  if (count > 0) ranges[file] = ranges[file] " --lines=" start ":" (start + count - 1) }
         END { for (file in ranges) print file ranges[file] }'
}

check_format() {
  local base
  base=$(tr -d ' \n' < "$top/scripts/format-base")
  if ! git rev-parse -q --verify "$base^{commit}" >/dev/null; then
    echo "lint: the format base $base is not in this clone (a shallow clone needs its history)" >&2
    return 1
  fi
  local report=${TMPDIR:-/tmp}/lint-format.$$
  changed_lines "$base" | sort |
    xargs -r -P "$jobs" -L 1 sh -c 'clang-format-14 --dry-run --Werror "$@" 2>&1 || true' _ > "$report"
  if [ -s "$report" ]; then
    cat "$report"
    echo "clang-format: $(grep -c 'error:' "$report") findings in changed lines" \
         "(git clang-format-14 $base formats them)" >&2
    rm -f "$report"
    return 1
  fi
  rm -f "$report"
}

report_format_all() {
  git ls-files "${sources[@]}" | grep -E '\.(cpp|h|c)$' |
    xargs -P "$jobs" -I{} sh -c 'n=$(clang-format-14 "$1" | diff "$1" - | grep -c "^<"); [ "$n" -eq 0 ] || echo "$n $1"' _ {} |
    sort -k2 | awk '{ print; files++; lines += $1 } END { printf "clang-format: %d files, %d lines would change\n", files, lines }'
}

check_tidy() {
  if [ ! -f "$build/compile_commands.json" ]; then
    "$top/scripts/build.sh"
  fi
  # Our own translation units only: the generated protobuf code is not ours.
  # Compiler warnings are the build's business (clang's -Wconversion differs
  # from GCC's): only the checks' findings count here.
  run-clang-tidy-14 -p "$build" -j "$jobs" -quiet -extra-arg=-Wno-error \
    -header-filter="^$top/($folders)/" "^$top/($folders)/"
}

status=0
cd "$top"
case "$what" in
  format) check_format || status=1 ;;
  format-all) report_format_all ;;
  tidy) check_tidy || status=1 ;;
  all)
    check_format || status=1
    check_tidy || status=1
    ;;
  *) echo "usage: scripts/lint.sh [format|format-all|tidy]" >&2; exit 2 ;;
esac
exit $status
