#!/usr/bin/env bash
# Screenshots of the program started on a large ledger: a user is registered on a fresh program
# folder, the ledger file given replaces the user's own, and the program is started again and
# signed in; the main window is taken right after the sign-in, after the keys End and Home on the
# grid. The pictures go to the folder given (default build/shots).
#   xvfb-run -a -s "-screen 0 1600x1000x24" scripts/shots-large.sh <ledger.vudeva> [folder]
set -euo pipefail
cd "$(dirname "$0")/.."
LEDGER=$(realpath "$1")
OUT=$(realpath -m "${2:-build/shots}")
APP=$PWD/build/app
WORK=$(mktemp -d)
mkdir -p "$OUT" "$WORK/pf"
cp -r "$APP/config" "$APP/pic" "$APP/plugin" "$WORK/pf/"
export MOJUE_APP_DIR=$WORK/pf/ XDG_CONFIG_HOME=$WORK/config XDG_RUNTIME_DIR=$WORK/run
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
openbox >/dev/null 2>&1 &
sleep 1
shot() { sleep "$1"; import -window root "$OUT/$2.png"; }

# Register the user "Alpha" with the password "abcd".
"$APP/mojue" & first=$!
sleep 3
win=$(xdotool search --name "建立新用户" | head -1)
eval "$(xdotool getwindowgeometry --shell "$win")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + 30))
xdotool type --delay 30 "Alpha"; xdotool key Tab
xdotool type --delay 30 "abcd"; xdotool key Tab
xdotool type --delay 30 "a@b.c"; xdotool key Tab space
sleep 1.5; xdotool key Return
sleep 1.5; xdotool type --delay 30 "abcd"; xdotool key Return
sleep 3
kill "$first"; wait "$first" || true

# The large ledger in place of the user's own, then a start.
cp "$LEDGER" "$WORK/pf/users/user1/zi.vudeva"
"$APP/mojue" & second=$!
sleep 3
xdotool type --delay 30 "abcd"; xdotool key Return
shot 0.4 large-1-signed-in
# A click on a row of the grid (the window fills the screen), then to the last row and back.
xdotool mousemove 800 300 click 1
xdotool key ctrl+End
shot 4 large-2-end
xdotool key ctrl+Home
shot 1 large-3-home
kill "$second"; wait "$second" || true
rm -rf "$WORK"
echo "pictures in $OUT"
