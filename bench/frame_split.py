#!/usr/bin/env python3
"""Where B3's frame goes, per instance: the runner thread's time on a CPU, its time waiting
for a CPU once woken, and the rest of the frame's wall time, when it sleeps (on the
renderer's threads or the X server's answers). Each game is run at two frame counts and
the difference taken, so start-up, the balls' creation and the end cancel; the empty
room's figures are subtracted from each N's. Beside them, bench_world's CPU-time method.

With --peer the peer engine's update mode (love, ../shared/peers/sprites) runs in the same
rounds, its frame taken the same way ("peer wall") beside the time of its update loop alone
("peer update"); "Step walk" is bench_world's CPU time of the Step events alone, the part that
matches the peer's update loop.

With --spin the numbers are not instance counts but rounds of an empty loop the script game's
controller runs each step in a room without balls: a frame made longer without touching
memory, and what the runner then does with it, in ms per frame.

usage: frame_split.py [--native] [--frames A B] [--rounds R] [--peer | --spin] N [N ...]
Run from build/release/bench with DISPLAY set, as bench_b2b3 (see b2b3.txt)."""
import argparse, os, re, statistics, subprocess, sys, tempfile, time


def render_env():
    """Both programs draw with llvmpipe and play no sound."""
    return dict(os.environ, LIBGL_ALWAYS_SOFTWARE='1', LP_NUM_THREADS=os.environ.get('LP_NUM_THREADS', '2'),
                ALSOFT_DRIVERS='null', SDL_AUDIODRIVER='dummy')


def per_frame(measure, lo, hi):
    """ms per frame of each figure measure(frames) gives: its runs at lo and hi frames apart."""
    x, y = measure(lo), measure(hi)
    return {k: (y[k] - x[k]) / (hi - lo) for k in x}


def run(native, n, frames, out, spin=0):
    env = dict(render_env(), WARPLINE_SPRITES_MODE='update', WARPLINE_SPRITES_N=str(n),
               WARPLINE_SPRITES_SPIN=str(spin), WARPLINE_SPRITES_FRAMES=str(frames))
    args = ['./bench_b2b3', 'run-native' if native else 'run', '-game',
            'b2native.kxr' if native else 'b2.kxr', '-output', out]
    t0 = time.monotonic()
    p = subprocess.run(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    wall = (time.monotonic() - t0) * 1e3
    m = re.search(r'ran_ns=(\d+) waited_ns=(\d+)', p.stderr)
    if p.returncode or not m:
        sys.exit('bench_b2b3 failed: ' + p.stderr[-400:])
    ran, waited = int(m.group(1)) / 1e6, int(m.group(2)) / 1e6
    return {'wall': wall, 'on a CPU': ran, 'for a CPU': waited, 'asleep': wall - ran - waited}


def run_peer(n, frames):
    peer = os.environ.get('WARPLINE_SPRITES_PEER', os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                                 '..', '..', 'shared', 'peers', 'sprites'))
    t0 = time.monotonic()
    p = subprocess.run(['love', peer, 'update', str(n), str(frames)], env=render_env(), capture_output=True,
                       text=True)
    wall = (time.monotonic() - t0) * 1e3
    m = re.search(r'update_ms=([0-9.]+)', p.stdout)
    if p.returncode or not m:
        sys.exit('love failed: ' + p.stderr[-400:])
    return {'peer wall': wall, 'peer update': float(m.group(1)) * frames}


def cpu_method(native, n, steps, whole=True):
    p = subprocess.run(['./bench_world', 'profile', str(n), 'creation', str(steps)] + (['whole'] if whole else []) +
                       ['ball' if native else 'script'], capture_output=True, text=True)
    return float(p.stdout.split()[0])


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--native', action='store_true')
    ap.add_argument('--frames', type=int, nargs=2, default=[300, 1500])
    ap.add_argument('--rounds', type=int, default=3)
    ap.add_argument('--spin', action='store_true')
    ap.add_argument('--peer', action='store_true')
    ap.add_argument('n', type=int, nargs='+')
    a = ap.parse_args()
    lo, hi = a.frames
    keys = ['wall', 'on a CPU', 'for a CPU', 'asleep']
    if a.spin:
        return spin(a, keys)
    rows = {n: [] for n in a.n}
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, 'out.txt')
        for _ in range(a.rounds):
            frame = {}
            for n in [0] + a.n:
                frame[n] = per_frame(lambda f: run(a.native, n, f, out), lo, hi)
                if a.peer:
                    frame[n].update(per_frame(lambda f: run_peer(n, f), lo, hi))
            for n in a.n:
                r = {k: (frame[n][k] - frame[0][k]) * 1e6 / n for k in frame[n]}
                r['CPU method'] = cpu_method(a.native, n, hi - lo)
                if a.peer:
                    r['Step walk'] = cpu_method(a.native, n, hi - lo, whole=False)
                rows[n].append(r)
    keys.append('CPU method')
    if a.peer:
        keys += ['Step walk', 'peer wall', 'peer update']
    print('ns per instance per frame over the empty room (%s, %d rounds; median, range):' %
          ('native' if a.native else 'script', a.rounds))
    print('%8s' % 'N' + ''.join('%22s' % k for k in keys))
    for n, rs in rows.items():
        cells = []
        for k in keys:
            v = [r[k] for r in rs]
            cells.append('%6.1f (%5.1f..%5.1f)' % (statistics.median(v), min(v), max(v)))
        print('%8d' % n + ''.join('%22s' % c for c in cells))


def spin(a, keys):
    lo, hi = a.frames
    rows = {k: [] for k in a.n}
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, 'out.txt')
        for _ in range(a.rounds):
            for k in a.n:
                rows[k].append(per_frame(lambda f: run(False, 0, f, out, k), lo, hi))
    print('ms per frame of the room without balls, its controller looping (%d rounds; median):' % a.rounds)
    print('%8s' % 'rounds' + ''.join('%12s' % k for k in keys))
    for k, rs in rows.items():
        print('%8d' % k + ''.join('%12.3f' % statistics.median(r[key] for r in rs) for key in keys))


if __name__ == '__main__':
    sys.exit(main())
