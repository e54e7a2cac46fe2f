#!/usr/bin/env bash
# Sets up what is missing, builds the program (not the tests or benchmarks) and starts 墨蕨账簿
# on the household's program folder, which lives outside the build tree:
#   $MOJUE_APP_DIR when set, else ${XDG_DATA_HOME:-$HOME/.local/share}/mojue
# The folder is laid out from the build's templates on first use. At every start the program's
# own files in it (the templates of config/ other than users.ini, pic/, plugin/, thanks.txt, and
# the printing faces the build made in print-faces/) are brought up to date from the build where
# they differ; the household's files (config/users.ini,
# main.ini, users/, backup/, tempRestore/) are never touched. The executable stays in build/app/.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/setup-build.sh mojue

app=$PWD/build/app
data=${MOJUE_APP_DIR:-${XDG_DATA_HOME:-${HOME:?HOME is not set}/.local/share}/mojue}
data=${data%/}

if [ ! -e "$data" ]; then
  mkdir -p "$(dirname "$data")"
  mkdir -m 700 "$data" # a household's ledger: for its owner only
  if [ -f "$app/config/users.ini" ]; then
    # A ledger kept in build/app/ by an earlier version of this script moves along (copied; the
    # old copy stays where it was).
    for item in config/users.ini main.ini users backup tempRestore; do
      if [ -e "$app/$item" ]; then
        mkdir -p "$data/$(dirname "$item")"
        cp -a "$app/$item" "$data/$item"
      fi
    done
    echo "墨蕨账簿: the ledger of $app was copied to $data"
  fi
  echo "墨蕨账簿: program folder $data"
fi

# The program's own files, named by the source tree's resources/ and laid out by the build.
while IFS= read -r -d '' source; do
  rel=${source#resources/}
  [ "$rel" = config/users.ini ] && continue
  from=$app/$rel
  to=$data/$rel
  if [ -f "$from" ] && ! cmp -s "$from" "$to" 2>/dev/null; then
    mkdir -p "$(dirname "$to")"
    cp "$from" "$to.run-sh.tmp"
    mv -f "$to.run-sh.tmp" "$to"
  fi
done < <(find resources -type f ! -name .gitkeep -print0)
# The printing faces, made by the build from the installed Chinese faces (none where it found
# none: the program then makes them itself).
for from in "$app"/print-faces/*.otf; do
  [ -f "$from" ] || continue
  to=$data/print-faces/${from##*/}
  if ! cmp -s "$from" "$to" 2>/dev/null; then
    mkdir -p "$data/print-faces"
    cp "$from" "$to.run-sh.tmp"
    mv -f "$to.run-sh.tmp" "$to"
  fi
done
mkdir -p "$data/plugin"

export MOJUE_APP_DIR=$data/
exec "$app/mojue" "$@"
