#!/usr/bin/env bash
# Installs what is missing, builds everything and starts Varnel.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${OVRE_BUILD_DIR:-$top/build}

"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
if [ ! -x "$build/desktop/Varnel" ]; then
  echo "Varnel is not built yet: the desktop program does not exist in this tree." >&2
  exit 1
fi
exec "$build/desktop/Varnel" "$@"
