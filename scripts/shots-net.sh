#!/usr/bin/env bash
# Screenshots of the network parts as a user sees them: the internet pane offline with the
# default settings; a manual update check against a local server offering a newer version (the
# question, then the hand-off to the browser, recorded by a stand-in xdg-open) and the same
# version; the news page listing a local feed and opening an item.
# Runs the built program under an X server given by DISPLAY (with a window manager); the vendor
# site is a python http.server on 127.0.0.1. Pictures and the hand-off log go to the folder given.
#   scripts/shots-net.sh [folder]
set -euo pipefail
cd "$(dirname "$0")/.."
OUT=$(realpath -m "${1:-build/shots}")
APP=$PWD/build/app
WORK=$(mktemp -d)
mkdir -p "$OUT" "$WORK/pf/users/user1" "$WORK/site/update" "$WORK/bin"
cp -r "$APP/config" "$APP/pic" "$APP/plugin" "$WORK/pf/"
printf '[User]\r\nUserCount=1\r\n[user1]\r\nUserID=1\r\nNickName=Alpha\r\nPwdMD5=e2fc714c4727ee9395f324cd2e7f331f\r\nEmail=a@b.c\r\n[login]\r\nskiplogin=1\r\nlastlogin=Alpha\r\n' > "$WORK/pf/config/users.ini"
export MOJUE_APP_DIR=$WORK/pf/ XDG_CONFIG_HOME=$WORK/config XDG_RUNTIME_DIR=$WORK/run
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
# The desktop's browser: records what it is given.
printf '#!/bin/sh\necho "xdg-open $*" >> "%s/handoff.log"\n' "$OUT" > "$WORK/bin/xdg-open"
chmod +x "$WORK/bin/xdg-open"
export PATH=$WORK/bin:$PATH
: > "$OUT/handoff.log"
shot() { sleep "$1"; import -window root "$OUT/$2.png"; }
click_text() { # window name, x, y relative
  local win; win=$(xdotool search --name "$1" | head -1)
  eval "$(xdotool getwindowgeometry --shell "$win")"
  xdotool mousemove $((X + $2)) $((Y + $3)) click 1
}

# 1. Default settings: nothing configured, the pane reads offline.
"$APP/mojue" & pid=$!
shot 4 net-1-offline-default
kill "$pid"; wait "$pid" || true

# The vendor site on the loopback.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
cat > "$WORK/site/feed" <<RSS
<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0"><channel><title>墨蕨账簿</title><link>http://127.0.0.1:$port/</link><description>news</description>
<item><title>墨蕨账簿 3.0.13 发布</title><link>http://127.0.0.1:$port/news/1</link><pubDate>Tue, 05 Mar 2024 12:00:00 +0000</pubDate></item>
<item><title>如何备份您的账簿</title><link>http://127.0.0.1:$port/news/2</link><pubDate>Mon, 04 Mar 2024 12:00:00 +0000</pubDate></item>
<item><title>预算功能使用技巧</title><link>http://127.0.0.1:$port/news/3</link><pubDate>Fri, 01 Mar 2024 12:00:00 +0000</pubDate></item>
<item><title>Bad link (not opened)</title><link>file:///etc/passwd</link><pubDate>Thu, 29 Feb 2024 12:00:00 +0000</pubDate></item>
</channel></rss>
RSS
printf '[Update]\r\nVersionNumber=3013\r\nVersionName=3.0.13\r\nDownloadPage=http://127.0.0.1:%s/download\r\n' "$port" > "$WORK/site/update/vi2009.inf"
(cd "$WORK/site" && exec python3 -m http.server "$port" --bind 127.0.0.1 > "$OUT/server.log" 2>&1) & server=$!
printf '[Vendor]\r\nSiteUrl=http://127.0.0.1:%s/\r\n' "$port" > "$WORK/pf/main.ini"
sleep 1

# 2. A newer version: the automatic check writes the pane; the manual check asks, Yes hands off.
"$APP/mojue" & pid=$!
shot 5 net-2-auto-newer
# The group bar's "检查新版本" and "最新消息" sit at these places of a 1600x1000 screen.
xdotool mousemove 83 428 click 1
shot 1.5 net-3-manual-newer-question
xdotool key alt+y
sleep 1
sed -i 's/VersionNumber=3013/VersionNumber=3012/' "$WORK/site/update/vi2009.inf"
xdotool mousemove 83 428 click 1
shot 1.5 net-4-manual-latest
xdotool key Return
xdotool mousemove 83 403 click 1
shot 1 net-5-news-page
xdotool mousemove 230 40 click 1
shot 1.5 net-6-news-listed
xdotool mousemove 400 72 click --repeat 2 --delay 80 1
sleep 1
xdotool mousemove 400 126 click --repeat 2 --delay 80 1
shot 1 net-7-news-bad-link
xdotool key Return
kill "$pid" "$server"; wait "$pid" "$server" 2>/dev/null || true
rm -rf "$WORK"
echo "pictures and handoff.log in $OUT"
