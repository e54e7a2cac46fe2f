#!/usr/bin/env python3
# A walk through the real program by keyboard, under an X server with a window manager
# (DISPLAY, :73 unless WALK_DISPLAY says otherwise): sign in (password 123456), add an entry
# (Ctrl+A, amount, note, "增加后确认"), then delete it (Ctrl+D, "是"), with screenshots: once at
# once after the first paint (on a ledger too large to hold, while the rest of it is still read;
# the saved record is highlighted once it is there), then again once the whole ledger is shown. Times come
# from the screen: the status bar's sums polled until they change (about 0.3 s apart), and
# between polls whether the window follows the mouse over the toolbar. Each step is checked
# against a fresh reading of the ledger file.
#
#   bench/walk_large_ledger.py <program folder> <mojue> <tag> [screenshot folder]
#
# The program folder: one made by bench_ui with MOJUE_BENCH_KEEP_PROGRAM=<folder> (its ledger
# may be replaced by a copy of a larger one), its users.ini set to sign in (skiplogin=0). The
# program reports its first paint (MOJUE_REPORT_LEDGER_PAINT=painted). WALK_GDB=1 runs it under
# gdb and prints the stack of a crash. The places polled are those of the maximized main window
# on a 1920x1080 screen.
import os, subprocess, sys, time, sqlite3, threading

prog, binary, tag = sys.argv[1], sys.argv[2], sys.argv[3]
shots = sys.argv[4] if len(sys.argv) > 4 else '.'
display = os.environ.get('WALK_DISPLAY', ':73')
env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM='xcb', MOJUE_APP_DIR=prog,
           MOJUE_REPORT_LEDGER_PAINT='painted', MOJUE_INSTANCE_KEY='bench_walk')
db = prog + '/users/user1/zi.vudeva'
log = open(f'{shots}/walk-{tag}.log', 'w')
t0 = time.monotonic()


def say(*a):
    line = f'{time.monotonic() - t0:8.2f}s ' + ' '.join(str(x) for x in a)
    print(line, flush=True)
    log.write(line + '\n')
    log.flush()


def shot(name):
    path = f'{shots}/walk-{tag}-{name}.png'
    subprocess.run(['import', '-display', display, '-window', 'root', path], env=env)
    say('shot', path)


def xdo(*a):
    subprocess.run(['xdotool'] + list(a), env=env)


def region(crop):
    # A hash of one region of the screen.
    r = subprocess.run(['import', '-display', display, '-window', 'root', '-crop', crop, 'rgb:-'], env=env,
                       capture_output=True)
    return hash(r.stdout)


STATUS = '300x50+0+1035'   # the status bar's sums
TOOLBAR = '700x40+150+18'  # the toolbar buttons (their hover highlight)
hover_at = [0]


def probe(limit=1.0):
    # Whether the window follows the mouse: the pointer moved to the other of two toolbar buttons,
    # the seconds until the toolbar shows it, None when not within `limit`.
    before = region(TOOLBAR)
    hover_at[0] ^= 1
    xdo('mousemove', str(198 if hover_at[0] else 300), '38')
    start = time.monotonic()
    while time.monotonic() - start < limit:
        if region(TOOLBAR) != before:
            return time.monotonic() - start
    return None


def until_changed(start, baseline, name, want, cap=120.0):
    # Polls the status bar's sums on the screen (the mouse away from the toolbar, whose status
    # tips would hide them) until they differ from `baseline` and then stay the same for 3 s, and
    # asks the program for the sums it shows until they are `want` (income and expense in cents,
    # what the file holds after the write).
    seen = [(0.0, baseline)]  # (seconds, hash), from the screen before the key
    sums_at = None
    while time.monotonic() - start < cap:
        child.stdin.write(b'sums\n')
        child.stdin.flush()
        h = region(STATUS)
        t = time.monotonic() - start
        if not seen or seen[-1][1] != h:
            seen.append((t, h))
        for g in [(tt, l) for tt, l in out if l.startswith('sums now=')]:
            out.remove(g)
            f = dict(kv.split('=', 1) for kv in g[1].split()[1:])
            if sums_at is None and (f['income'], f['expense']) == want:
                sums_at = int(f['now']) / 1e9 - start
        if len(seen) > 1 and t - seen[-1][0] >= 3.0 and sums_at is not None:
            break
    if len(seen) < 2:
        say(f'{name}: no change on the screen within {cap}s')
    else:
        final = seen[-1][1]
        settled = next((t for t, h in seen if h == final and h != baseline), seen[-1][0])
        say(f'{name}: status bar first changed on the screen {seen[1][0]:.2f}s after the key, showed its '
            f'final state {settled:.2f}s after it (poll resolution ~0.3s)')
    if sums_at is None:
        say(f'{name}: CHECK FAILED: the status sums were never {want}')
    else:
        say(f'{name}: the status sums equal the file (program asked every ~0.3s) {sums_at:.2f}s after the key')
    shot(name)


def held(what):
    # The longest the window's thread was held since the last ask (the program's own report).
    child.stdin.write(b'held\n')
    child.stdin.flush()
    for _ in range(100):
        time.sleep(0.05)
        for _, l in out:
            if l.startswith('held '):
                out.remove((_, l))
                say(f"the window's thread was held at most {int(l.split()[1]) / 1e9:.3f}s at a stretch {what}")
                return
    say('the program told nothing when asked')


def fresh(note=None):
    c = sqlite3.connect(f'file:{db}?mode=ro', uri=True)
    n, inc, exp = c.execute("select count(*), total(case when kind='收入' then money end),"
                            " total(case when kind='支出' then money end) from shouzhi").fetchone()
    m = c.execute('select count(*) from shouzhi where note = ?', (note,)).fetchone()[0] if note else None
    c.close()
    return n, round(inc, 2), round(exp, 2), m


# The program, its stdin kept open (the report ends the program on "quit" or end of input).
cmd = ['gdb', '-q', '-batch', '-ex', 'run', '-ex', 'bt', binary] if os.environ.get('WALK_GDB') else [binary]
child = subprocess.Popen(cmd, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT)
out = []


def reader():
    for raw in child.stdout:
        line = raw.decode('utf-8', 'replace').rstrip()
        out.append((time.monotonic(), line))
        if line.startswith('painted') or line.startswith('sums at='):
            say('program:', line)
        elif os.environ.get('WALK_GDB') and (line.startswith('#') or 'signal' in line.lower()):
            say('gdb:', line)


threading.Thread(target=reader, daemon=True).start()
say('launched', binary)
time.sleep(4)
shot('1-signin')
xdo('type', '--delay', '60', '123456')
t_enter = time.monotonic()
xdo('key', 'Return')
say('password typed, Return pressed')
load_probes = []
for i in range(1, 240):
    if any(l.startswith('painted') for _, l in out):
        break
    if i in (2, 6):
        shot(f'2-loading-{i}')
    load_probes.append(probe(0.5))
    # A pause, so that the page can settle between the repaints the probes cause (the program
    # reports its paint once nothing was painted for 150 ms).
    time.sleep(0.4)
say('hover probes from the sign-in to the painted page:', [None if p is None else round(p, 2) for p in load_probes])
painted = [t for t, l in out if l.startswith('painted')]
for _, l in out:
    if l.startswith('painted'):
        f = dict(kv.split('=', 1) for kv in l.split()[1:])
        say(f"first paint {int(f['first']) / 1e9 - t_enter:.2f}s after Return, settled "
            f"{int(f['settled']) / 1e9 - t_enter:.2f}s, the window's thread held at most "
            f"{int(f['held']) / 1e9:.2f}s at a stretch (from the show)")
shot('3-ledger')

def rest_arrived():
    # Whether the whole ledger has taken the place of its first rows on show (the program tells
    # the rows shown whenever their number changes after the first paint).
    return any(l.startswith('rows shown') and int(l.split('rows=')[1]) > 1000 for _, l in out)


def walk_round(label, note, delay):
    # Adds an entry by keyboard (Ctrl+A, Tab to the amount, amount, Tab to the note, note, save)
    # and deletes it again (Ctrl+D, "是"), checking the file after each; `delay` is the pause after
    # keys that open a window.
    n0, inc0, exp0, _ = fresh()
    say(f'[{label}] file:', (n0, inc0, exp0))
    want_before = (str(int(round(inc0 * 100))), str(int(round(exp0 * 100))))
    want_saved = (want_before[0], str(int(round(exp0 * 100)) + 8880))
    xdo('mousemove', '1800', '600')
    xdo('key', 'ctrl+a')
    time.sleep(delay)
    xdo('key', 'Tab', 'Tab', 'Tab')
    xdo('key', 'ctrl+a')
    xdo('type', '--delay', '30', '88.80')
    xdo('key', 'Tab', 'Tab')
    xdo('type', '--delay', '30', note)
    shot(f'{label}-4-add-window')
    for _ in range(6):
        xdo('key', 'Tab')
    shot(f'{label}-5-on-save-button')
    xdo('mousemove', '1800', '600')
    base = region(STATUS)
    held(f'[{label}] before the save')
    arrived = rest_arrived()
    t_save = time.monotonic()
    xdo('key', 'space')
    say(f'[{label}] save pressed; the whole ledger had {"" if arrived else "not yet "}taken the place of its '
        'first rows')
    if not arrived:
        # Saved while the rest is read: the first rows, the saved record highlighted among them
        # or none highlighted, the status bar saying the rest is being read.
        time.sleep(1.5)
        shot(f'{label}-6a-saved-before-the-whole-ledger')
    until_changed(t_save, base, f'{label}-6-after-save', want_saved)
    held(f'[{label}] from the save to the settled sums')
    say(f'[{label}] file after save:', fresh(note))
    if not arrived:
        # The saved record is highlighted once the whole ledger is there (until then none is, or
        # it is among the first rows).
        while not rest_arrived() and time.monotonic() - t_save < 120:
            p = probe(0.5)
            if p is None:
                say(f'[{label}] the window did not follow the mouse within 0.5s')
            time.sleep(0.3)
        say(f'[{label}] the whole ledger took the place of the first rows '
            f'{[t for t, l in out if l.startswith("rows shown")][-1] - t_save:.2f}s after the save')
        xdo('mousemove', '1800', '600')
        time.sleep(1)
        held(f'[{label}] until the whole ledger was there')
        shot(f'{label}-6b-whole-ledger')
    time.sleep(1)
    xdo('key', 'ctrl+d')
    time.sleep(delay)
    shot(f'{label}-7-delete-question')
    base = region(STATUS)
    held(f'[{label}] before the delete')
    xdo('key', 'alt+y')
    t_yes = time.monotonic()
    say(f'[{label}] delete confirmed')
    until_changed(t_yes, base, f'{label}-8-after-delete', want_before)
    held(f'[{label}] from the delete to the settled sums')
    say(f'[{label}] file after delete:', fresh(note))
    xdo('key', 'Return')
    time.sleep(1)
    shot(f'{label}-9-after-ok')


# First while the rest of the ledger is still being read (at once after the first paint), then
# once it is there.
walk_round('a', f'walk{tag}a', 0.8)
while not rest_arrived() and time.monotonic() - t0 < 600:
    time.sleep(0.5)
walk_round('b', f'walk{tag}b', 1.5)
child.stdin.write(b'quit\n')
child.stdin.flush()
try:
    child.wait(30)
except subprocess.TimeoutExpired:
    child.kill()
say('program ended', child.returncode)
