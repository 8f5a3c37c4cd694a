#!/usr/bin/env bash
# Style checks over our own sources; not run by CI.
#   clang-format (.clang-format): which files would change.
#   clang-tidy (.clang-tidy): over the compile commands of a build folder, with
#   headers of our own folders only.
#
#   scripts/lint.sh [format|tidy]     (default: both)
#
# OVRE_BUILD_DIR names the build folder whose compile_commands.json clang-tidy
# reads (default build/, configured by scripts/build.sh); OVRE_JOBS the
# parallelism of clang-tidy (default 3).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${OVRE_BUILD_DIR:-$top/build}
jobs=${OVRE_JOBS:-3}
what=${1:-all}
folders='base|backup|ovrededup|managers|tests|bench'

if ! command -v clang-format-14 >/dev/null || ! command -v run-clang-tidy-14 >/dev/null; then
  if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends clang-format-14 clang-tidy-14
fi

status=0
cd "$top"
if [ "$what" = all ] || [ "$what" = format ]; then
  # One line per file that differs: the number of its lines clang-format would
  # change, and its name. `git clang-format-14 main` formats only the lines a
  # branch touched.
  git ls-files base backup ovrededup managers tests bench | grep -E '\.(cpp|h|c)$' |
    xargs -P "$jobs" -I{} sh -c 'n=$(clang-format-14 "$1" | diff "$1" - | grep -c "^<"); [ "$n" -eq 0 ] || echo "$n $1"' _ {} |
    sort -k2 > "${TMPDIR:-/tmp}/lint-format.$$"
  if [ -s "${TMPDIR:-/tmp}/lint-format.$$" ]; then
    cat "${TMPDIR:-/tmp}/lint-format.$$"
    awk '{ files++; lines += $1 } END { printf "clang-format: %d files, %d lines would change\n", files, lines }' \
      "${TMPDIR:-/tmp}/lint-format.$$" >&2
    status=1
  fi
  rm -f "${TMPDIR:-/tmp}/lint-format.$$"
fi
if [ "$what" = all ] || [ "$what" = tidy ]; then
  if [ ! -f "$build/compile_commands.json" ]; then
    "$top/scripts/build.sh"
  fi
  # Our own translation units only: the generated protobuf code is not ours.
  # Compiler warnings are the build's business (clang's -Wconversion differs
  # from GCC's): only the checks' findings count here.
  if ! run-clang-tidy-14 -p "$build" -j "$jobs" -quiet -extra-arg=-Wno-error \
         -header-filter="^$top/($folders)/" "^$top/($folders)/"; then
    status=1
  fi
fi
exit $status
