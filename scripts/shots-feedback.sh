#!/usr/bin/env bash
# Screenshot of the feedback window in the real program. No menu reaches its command
# (actFuncFeedback), so a small library preloaded into the unchanged program triggers it once a
# user is signed in and no other window is up. Run as root, the browser's sandbox cannot start:
# the window says so (with the form's address) and the program goes on. The vendor site is a
# python http.server on 127.0.0.1 serving a form page.
# Runs the built program under an X server given by DISPLAY (with a window manager).
#   scripts/shots-feedback.sh [folder]
set -euo pipefail
cd "$(dirname "$0")/.."
OUT=$(realpath -m "${1:-build/shots}")
APP=$PWD/build/app
WORK=$(mktemp -d)
mkdir -p "$OUT" "$WORK/pf/users/user1" "$WORK/site/update"
cp -r "$APP/config" "$APP/pic" "$APP/plugin" "$WORK/pf/"
printf '[User]\r\nUserCount=1\r\n[user1]\r\nUserID=1\r\nNickName=Alpha\r\nPwdMD5=e2fc714c4727ee9395f324cd2e7f331f\r\nEmail=a@b.c\r\n[login]\r\nskiplogin=1\r\nlastlogin=Alpha\r\n' > "$WORK/pf/config/users.ini"
export MOJUE_APP_DIR=$WORK/pf/ XDG_CONFIG_HOME=$WORK/config XDG_RUNTIME_DIR=$WORK/run
mkdir -m 700 -p "$XDG_RUNTIME_DIR"

# The command's trigger, preloaded: the program itself is the built one, unchanged.
cat > "$WORK/trigger.cpp" <<'CPP'
#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QWidget>
static void watch()
{
    auto *timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer] {
        if (QApplication::activeModalWidget())
            return; // the sign-in or another window is up
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *action = w->objectName() == QLatin1String("frmMain") && w->isVisible()
                ? w->findChild<QAction *>(QString::fromLocal8Bit(qgetenv("MOJUE_TRIGGER")))
                : nullptr;
            if (action && action->isEnabled()) {
                timer->stop();
                QTimer::singleShot(1000, action, &QAction::trigger);
                return;
            }
        }
    });
    timer->start(500);
}
static void start() { QTimer::singleShot(0, watch); }
Q_COREAPP_STARTUP_FUNCTION(start)
CPP
g++ -std=c++20 -shared -fPIC -o "$WORK/trigger.so" "$WORK/trigger.cpp" $(pkg-config --cflags --libs Qt6Widgets)

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
printf '[Update]\r\nVersionNumber=3012\r\n' > "$WORK/site/update/vi2009.inf" # the sign-in's own check
printf '<html><body><h2>错误和建议反馈表</h2><p>姓名 <input></p><button>提交</button></body></html>\n' > "$WORK/site/viewform"
# The form's address has no extension: it is served as HTML. The program starts only once the
# server listens (its sign-in checks for a new version on the same site).
python3 -c '
import functools, http.server, sys
class Site(http.server.SimpleHTTPRequestHandler):
    extensions_map = {"": "text/html; charset=utf-8"}
handler = functools.partial(Site, directory=sys.argv[2])
http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[1])), handler).serve_forever()
' "$port" "$WORK/site" >/dev/null 2>&1 & server=$!
until python3 -c "import socket; socket.create_connection(('127.0.0.1', $port))" 2>/dev/null; do sleep 0.1; done
printf '[Vendor]\r\nSiteUrl=http://127.0.0.1:%s/\r\nFeedbackKey=dGhpc2lzYWtleTEyMzQ1Njc\r\n' "$port" > "$WORK/pf/main.ini"

echo "user: $(id -un); QTWEBENGINE_DISABLE_SANDBOX=${QTWEBENGINE_DISABLE_SANDBOX-<not set>}"
MOJUE_TRIGGER=actFuncFeedback LD_PRELOAD=$WORK/trigger.so "$APP/mojue" > "$OUT/feedback.log" 2>&1 & pid=$!
sleep 8
import -window root "$OUT/feedback-root.png"
if kill -0 "$pid" 2>/dev/null; then
  echo "the program still runs with the feedback window open"
  xdotool key Escape
  sleep 1
  import -window root "$OUT/feedback-root-closed.png"
  kill "$pid"; wait "$pid" || true
else
  wait "$pid" && code=0 || code=$?
  echo "the program ended ($code):"; cat "$OUT/feedback.log"
fi
kill "$server"; wait "$server" 2>/dev/null || true
rm -rf "$WORK"
echo "pictures in $OUT"
