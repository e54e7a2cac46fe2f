#!/usr/bin/env bash
# Shows every #include that goes against the layering of the source folders: a folder includes
# only itself and the folders below it, and folders side by side never include each other.
#
#   app
#   mainwin
#   pages
#   plans                             (the plan windows are entry windows: they build on entry/)
#   reports  entry  admin             (side by side)
#   store    digest                   (side by side)
#   platform
#
# A lower folder reaches a higher one only through an interface it declares itself (the pages
# reach the frame through pages/TPageHost.h, the engine reaches entry windows through
# store/TBinding.h). Run by CTest as the test include_layering.
# Prints one line per offending include ("file:line: folder -> folder") and exits 1 when there
# is any, 0 when the tree keeps the layering. tests/, bench/ and fuzz/ may include anything.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A rank=(
  [app]=7 [mainwin]=6 [pages]=5 [plans]=4
  [reports]=3 [entry]=3 [admin]=3
  [store]=2 [digest]=2
  [platform]=1
)

bad=0
for folder in "${!rank[@]}"; do
  [ -d "$folder" ] || continue
  while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    [[ $rest =~ \#[[:space:]]*include[[:space:]]+\"([^/\"]+)/ ]] || continue
    target=${BASH_REMATCH[1]}
    [ -n "${rank[$target]:-}" ] || continue
    [ "$target" = "$folder" ] && continue
    if (( rank[$target] >= rank[$folder] )); then
      echo "$file:$line: $folder -> $target"
      bad=1
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[^/"]+/' "$folder" \
             --include='*.h' --include='*.cpp' || true)
done
if (( bad )); then
  echo "check-includes: a folder includes a folder above it or beside it" >&2
  exit 1
fi
echo "check-includes: every folder includes only itself and the folders below it"
