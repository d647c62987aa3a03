#!/usr/bin/env python3
"""The game at rest, as whole-program runs of the Release program on the display in DISPLAY
(Xvfb with Mesa's software renderer): the processor time per presented frame at rest in the
editor beside an empty room of the same window size on the same program, the frames presented
per second, the resident memory at rest by its parts, and the start, from the spawn to the
first recorded step (-record), beside the test tree's minimal game. Each round runs every
program once, in turn, so the ratios are taken within a round.

Frames are counted at the window: X damage events on the program's window (one per picture the
present puts there). Processor time is the whole process's, every thread (the renderer's too),
from /proc/PID/stat.

usage: rest.py [--rounds R] [--seconds S] [--settle S] [--program WARPLINE] [--before WARPLINE] BUILD
BUILD is the Release build folder (build/release): its warpline (or the one --program names,
such as a build of an earlier commit), its kxrbuild, which makes the test tree's minimal game
and bench/rest/empty.manifest into BUILD/bench. Run it with DISPLAY set, or under xvfb-run -a -s
"-screen 0 1920x1080x24 -nolisten tcp" (results: bench/results/cpp-8core/rest.txt).
--before names another warpline (a build of an earlier commit) whose starts, the game's and the
minimal game's, are taken in the same rounds, right before the program's own, so that a change
to the start is measured against the same load."""
import argparse, ctypes, ctypes.util, os, re, shutil, signal, statistics, subprocess, sys, tempfile, time

HERE = os.path.dirname(os.path.abspath(__file__))
STEP_BYTES = 2939  # what -record writes a step


def environment(home):
    """The program draws with llvmpipe, plays no sound and keeps its files in a folder of its own
    (a new one for each run); the renderer's shader cache is one for every run, as a player's
    is from the second start on (main() warms it before the rounds)."""
    return dict(os.environ, LIBGL_ALWAYS_SOFTWARE='1', ALSOFT_DRIVERS='null', WARPLINE_DIALOGS='headless',
                HOME=home, XDG_DATA_HOME=os.path.join(home, 'data'), XDG_CONFIG_HOME=os.path.join(home, 'config'),
                XDG_CACHE_HOME=os.path.join(os.path.dirname(home), 'cache'))


class Damage:
    """Counts the pictures put into a window, by the X damage extension (through ctypes)."""

    def __init__(self):
        x11 = ctypes.CDLL(ctypes.util.find_library('X11') or 'libX11.so.6')
        xd = ctypes.CDLL(ctypes.util.find_library('Xdamage') or 'libXdamage.so.1')
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                   ctypes.POINTER(ctypes.c_uint)]
        x11.XFree.argtypes = [ctypes.c_void_p]
        x11.XPending.argtypes = [ctypes.c_void_p]
        x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XGetClassHint.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
        xd.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                             ctypes.POINTER(ctypes.c_int)]
        xd.XDamageCreate.restype = ctypes.c_ulong
        xd.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
        xd.XDamageSubtract.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
        xd.XDamageDestroy.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11, self.xd = x11, xd
        # A window may go away while the tree is walked (a program ending): its errors are ignored.
        handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
        self.ignore = handler(lambda dpy, error: 0)
        x11.XSetErrorHandler(self.ignore)
        self.dpy = x11.XOpenDisplay(None)
        if not self.dpy:
            sys.exit('no X display')
        base, err = ctypes.c_int(), ctypes.c_int()
        if not xd.XDamageQueryExtension(self.dpy, ctypes.byref(base), ctypes.byref(err)):
            sys.exit('the display has no damage extension')
        self.notify = base.value  # XDamageNotify
        self.damage = 0

    def find(self, wm_class):
        """The window whose class is wm_class, or 0."""
        class Hint(ctypes.Structure):
            _fields_ = [('name', ctypes.c_char_p), ('cls', ctypes.c_char_p)]
        todo = [self.x11.XDefaultRootWindow(self.dpy)]
        while todo:
            w = todo.pop()
            hint = Hint()
            if self.x11.XGetClassHint(self.dpy, w, ctypes.byref(hint)) and hint.cls == wm_class.encode():
                return w
            root, parent, kids, n = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
            if self.x11.XQueryTree(self.dpy, w, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(kids),
                                   ctypes.byref(n)):
                todo += [kids[i] for i in range(n.value)]
                if kids:
                    self.x11.XFree(kids)
        return 0

    def watch(self, window):
        self.damage = self.xd.XDamageCreate(self.dpy, window, 0)  # XDamageReportRawRectangles
        self.x11.XSync(self.dpy, 0)
        self.drain()

    def drain(self):
        """The pictures put since the last call: damage events that end a put (their `more` is
        0; a picture put in several rectangles reports them together)."""
        count, event = 0, ctypes.create_string_buffer(192)
        self.x11.XSync(self.dpy, 0)
        while self.x11.XPending(self.dpy):
            self.x11.XNextEvent(self.dpy, event)
            if ctypes.c_int.from_buffer(event).value == self.notify and ctypes.c_int.from_buffer(event, 52).value == 0:
                count += 1
        return count

    def stop(self):
        if self.damage:
            self.xd.XDamageDestroy(self.dpy, self.damage)
            self.damage = 0
        self.x11.XSync(self.dpy, 0)


def cpu_ms(pid):
    """The process's processor time, every thread, in ms."""
    with open('/proc/%d/stat' % pid) as f:
        fields = f.read().rsplit(')', 1)[1].split()
    return (int(fields[11]) + int(fields[12])) * 1000.0 / os.sysconf('SC_CLK_TCK')


def rss_mb(pid):
    with open('/proc/%d/smaps_rollup' % pid) as f:
        return int(re.search(r'^Rss:\s+(\d+) kB', f.read(), re.M).group(1)) / 1024.0


def peak_mb(pid):
    """The most the process has held resident since its start."""
    with open('/proc/%d/status' % pid) as f:
        return int(re.search(r'^VmHWM:\s+(\d+) kB', f.read(), re.M).group(1)) / 1024.0


def smaps(pid):
    """Resident kB by mapping: (name, kB, anonymous) for every mapping, largest first."""
    rows, name, size = [], None, 0
    with open('/proc/%d/smaps' % pid) as f:
        for line in f:
            head = line.split()
            if re.match(r'^[0-9a-f]+-[0-9a-f]+ ', line):
                if name is not None:
                    rows.append((name, size))
                name = head[5] if len(head) > 5 else '[anonymous %s]' % head[0]
                size = 0
            elif head[0] == 'Rss:':
                size = int(head[1])
    if name is not None:
        rows.append((name, size))
    return sorted(rows, key=lambda r: -r[1])


class Program:
    def __init__(self, args, home, record=None):
        self.home = home
        argv = list(args) + (['-record', record] if record else [])
        self.started = time.monotonic()
        self.p = subprocess.Popen(argv, env=environment(home), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                  cwd=home)

    def end(self):
        if self.p.poll() is None:
            self.p.send_signal(signal.SIGTERM)
            try:
                self.p.wait(10)
            except subprocess.TimeoutExpired:
                self.p.kill()
                self.p.wait()


def fresh_home(root, name):
    home = os.path.join(root, name)
    shutil.rmtree(home, ignore_errors=True)
    os.makedirs(home)
    return home


def start_s(args, root, prepare=None):
    """Seconds from the spawn to the first step the program records; prepare(home), when given,
    puts files into the program's fresh home first."""
    home = fresh_home(root, 'start')
    if prepare:
        prepare(home)
    record = os.path.join(home, 'steps.rec')
    prog = Program(args, home, record)
    try:
        while True:
            if os.path.exists(record) and os.path.getsize(record) >= STEP_BYTES:
                return time.monotonic() - prog.started
            if prog.p.poll() is not None:
                sys.exit('%s ended before its first step' % ' '.join(args))
            if time.monotonic() - prog.started > 120:
                sys.exit('%s took over 2 minutes to start' % ' '.join(args))
            time.sleep(0.0005)
    finally:
        prog.end()


def at_rest(args, root, damage, settle, seconds, parts=False, prepare=None, peak=False):
    """Processor ms per presented frame, frames per second and resident MB at rest (with peak,
    also the most held since the start); prepare as for start_s."""
    home = fresh_home(root, 'rest')
    if prepare:
        prepare(home)
    record = os.path.join(home, 'steps.rec')
    prog = Program(args, home, record)
    try:
        window = 0
        while not window and time.monotonic() - prog.started < 60:
            window = damage.find('KXDrellwickKX')
            time.sleep(0.05)
        if not window:
            sys.exit('%s showed no window' % ' '.join(args))
        time.sleep(settle)
        damage.watch(window)
        pid = prog.p.pid
        c0, s0, t0 = cpu_ms(pid), os.path.getsize(record), time.monotonic()
        time.sleep(seconds)
        frames = damage.drain()
        c1, s1, t1 = cpu_ms(pid), os.path.getsize(record), time.monotonic()
        damage.stop()
        r = {'cpu ms/frame': (c1 - c0) / max(frames, 1), 'fps': frames / (t1 - t0),
             'steps/s': (s1 - s0) / STEP_BYTES / (t1 - t0), 'cpu %': (c1 - c0) / (t1 - t0) / 10, 'rss MB': rss_mb(pid)}
        if peak:
            r['peak MB'] = peak_mb(pid)
        if parts:
            r['parts'] = smaps(pid)
        return r
    finally:
        prog.end()


def kxr(build, manifest, name):
    out = os.path.join(build, 'bench', name)
    if not os.path.exists(out) or os.path.getmtime(out) < os.path.getmtime(manifest):
        os.makedirs(os.path.dirname(out), exist_ok=True)
        subprocess.run([os.path.join(build, 'tools', 'kxrbuild'), manifest, out], check=True,
                       stdout=subprocess.DEVNULL)
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--rounds', type=int, default=3)
    ap.add_argument('--seconds', type=float, default=10)
    ap.add_argument('--settle', type=float, default=8)
    ap.add_argument('--program', help='another warpline to measure in place of BUILD/warpline (a "before")')
    ap.add_argument('--before', help='another warpline whose starts are taken in the same rounds')
    ap.add_argument('build')
    a = ap.parse_args()
    build = os.path.abspath(a.build)
    warpline = os.path.abspath(a.program or os.path.join(build, 'warpline'))
    repo = os.path.dirname(HERE)
    minimal = kxr(build, os.path.join(repo, 'tests', 'games', 'minimal.manifest'), 'minimal.kxr')
    empty = kxr(build, os.path.join(HERE, 'rest', 'empty.manifest'), 'rest_empty.kxr')
    damage = Damage()
    rows = []
    with tempfile.TemporaryDirectory() as root:
        for args in ([warpline], [warpline, '-game', empty]):
            at_rest(args, root, damage, 2, 1)  # the shader cache gets what each program draws
        before = os.path.abspath(a.before) if a.before else None
        for program in [warpline] + ([before] if before else []):
            start_s([program, '-game', minimal], root)
        for r in range(a.rounds):
            row = {}
            if before:
                row['before: start game s'] = start_s([before], root)
                row['before: start minimal s'] = start_s([before, '-game', minimal], root)
                row['before: start game / minimal'] = row['before: start game s'] / row['before: start minimal s']
            row['start game s'] = start_s([warpline], root)
            row['start minimal s'] = start_s([warpline, '-game', minimal], root)
            game = at_rest([warpline], root, damage, a.settle, a.seconds, parts=(r == 0))
            room = at_rest([warpline, '-game', empty], root, damage, a.settle, a.seconds)
            if r == 0:
                parts = game.pop('parts')
            for k, v in game.items():
                row['editor ' + k] = v
            for k, v in room.items():
                row['empty room ' + k] = v
            row['editor / empty room cpu'] = game['cpu ms/frame'] / room['cpu ms/frame']
            row['start game / minimal'] = row['start game s'] / row['start minimal s']
            rows.append(row)
            print('round %d: %s' % (r + 1, ', '.join('%s %.3g' % kv for kv in row.items())), file=sys.stderr)
    load = os.getloadavg()
    print('machine load (1, 5, 15 min) %.1f %.1f %.1f on %d cores; %d rounds of %.0f s at rest after %.0f s' %
          (load[0], load[1], load[2], os.cpu_count(), a.rounds, a.seconds, a.settle))
    print('%-34s %10s %22s' % ('', 'median', 'rounds'))
    for k in rows[0]:
        v = [row[k] for row in rows]
        print('%-34s %10.3f %22s' % (k, statistics.median(v), ' '.join('%.3f' % x for x in v)))
    files = sum(kb for name, kb in parts if name.startswith('/'))
    print('resident at rest in the editor (first round): %.1f MB in files (libraries, the program, shared memory), '
          '%.1f MB anonymous (heap and mappings); largest mappings, kB:' % (files / 1024.0,
                                                                          sum(kb for _, kb in parts) / 1024.0 - files / 1024.0))
    for name, kb in parts[:16]:
        print('  %8d  %s' % (kb, name))


if __name__ == '__main__':
    main()
