#!/usr/bin/env bash
# Installs what is missing, builds everything and starts Varnel. Arguments go
# to the program: `bash scripts/run.sh /path/to/target/task.bkpi` opens that
# target at once.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${OVRE_BUILD_DIR:-$top/build}

"$top/scripts/install-deps.sh"
"$top/scripts/build.sh"
exec "$build/desktop/Varnel" "$@"
