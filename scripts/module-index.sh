#!/usr/bin/env bash
# The module index of docs/MODULES.md: one line per header of the three layers, with its folder
# and the first sentence of its opening comment.
#   module-index.sh            prints the index
#   module-index.sh --check F  fails when a header of the tree has no line in F
set -euo pipefail
cd "$(dirname "$0")/.."

headers() { git ls-files 'platform/*.h' 'mvlibrary/*.h' 'game/*.h' 2>/dev/null || find platform mvlibrary game -name '*.h'; }

if [ "${1:-}" = "--check" ]; then
  doc="$2"; missing=0
  while IFS= read -r h; do
    name="$(basename "$h" .h)"; folder="$(dirname "$h")"
    if ! grep -qF "| \`$name\` | $folder |" "$doc"; then
      echo "$doc: no module index line for $h"; missing=1
    fi
  done < <(headers)
  exit "$missing"
fi

echo "| module | folder | what it is |"
echo "|---|---|---|"
while IFS= read -r h; do
  name="$(basename "$h" .h)"; folder="$(dirname "$h")"
  # The opening comment: the // lines after #pragma once, up to the first blank or code line.
  what="$(awk 'NR==1 && /#pragma once/ {next} /^\/\// {sub(/^\/\/ ?/, ""); printf "%s ", $0; next} {exit}' "$h")"
  # Its first sentence is enough for an index.
  what="$(printf '%s' "$what" | sed -E 's/\. .*/./; s/[[:space:]]+$//; s/\|/\\|/g')"
  echo "| \`$name\` | $folder | $what |"
done < <(headers | sort -t/ -k1,1 -k2,2 -k3)
