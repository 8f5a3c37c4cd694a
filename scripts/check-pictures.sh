#!/usr/bin/env bash
# Draws the pictures again into a temporary folder and compares them, byte for
# byte, with the ones committed under desktop/resources/images/.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# Debian's interpreter: it has python3-pil; another python3 may come first on PATH.
/usr/bin/python3 "$root/scripts/make-pictures.py" "$out" >/dev/null
if ! diff -r -q -x ASSETS.md "$root/desktop/resources/images" "$out"; then
    echo "pictures differ from scripts/make-pictures.py's output: run it and commit the result" >&2
    exit 1
fi
echo "pictures: $(find "$out" -type f | wc -l) files identical"
