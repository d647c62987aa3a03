#!/usr/bin/env python3
"""Hostile options files, as whole-program runs of the Release program on the display in DISPLAY
(Xvfb with Mesa's software renderer), with rest.py's measures: the start, from the spawn to the
first recorded step; then, at rest in the editor (whose play button draws its hint with the play
key's label every frame), the processor time per presented frame, the frames a second and the
resident memory and its peak since the start. Three save folders, each with its options.ini:
  normal:        the file the game writes, its keys at their defaults;
  labels 1 MB:   the same with each of the six key labels (up_label .. play_label) 1 MB long;
  208 MB file:   a section of 208 MB of other keys (lines of 1,000 bytes), then the game's file
                 with the player's values (--padding-mb sets the size).
Each round runs the three in turn; the table gives medians and each against the normal one.
Targets: the hostile files start within a second of the normal one and take no more memory.

usage: options_start.py [--rounds R] [--seconds S] [--settle S] [--padding-mb MB] [--program WARPLINE] BUILD
BUILD is the Release build folder (build/release). Run it with DISPLAY set, or under xvfb-run -a -s
"-screen 0 1920x1080x24 -nolisten tcp" (results: bench/results/cpp-8core/options_start.txt)."""
import argparse, os, statistics, sys, tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import rest  # noqa: E402

LABELS = ['up_label', 'down_label', 'left_label', 'right_label', 'use_label', 'play_label']
DEFAULT_LABELS = ['W', 'S', 'A', 'D', 'E', 'Enter']


def options_text(label_bytes=0, changed=False):
    """The options file as the game writes it; labels of label_bytes each when given, and the
    player's values (other keys, volumes and blood) when changed."""
    keys = ['up=38', 'down=83', 'right=68', 'left=65', 'use=81', 'play=13'] if changed else \
        ['up=87', 'down=83', 'right=68', 'left=65', 'use=69', 'play=13']
    labels = ['Arrow Up', 'S', 'A', 'D', 'Q', 'Enter'] if changed else DEFAULT_LABELS
    lines = ['[controls]'] + keys
    for key, label in zip(LABELS, labels):
        lines.append('%s=%s' % (key, 'W' * label_bytes if label_bytes else label))
    lines += ['[game]', 'open=1', 'laser=0', 'hc=%d' % changed,
              '[settings]', 'sounds=0.80', 'music=%s' % ('0.30' if changed else '0.80'),
              'blood=%d' % (70 if changed else 50), 'particles=500', 'fullscreen=0']
    return '\r\n'.join(lines) + '\r\n'


def writer(label_bytes=0, padding_mb=0):
    """prepare(home) for rest.py: the options file in the home's save folder; with padding, the
    padding first and the game's keys, with the player's values, after it."""
    def prepare(home):
        save = os.path.join(home, 'data', 'Warpline')
        os.makedirs(save, exist_ok=True)
        with open(os.path.join(save, 'options.ini'), 'w', newline='') as f:
            if padding_mb:
                f.write('[notes]\r\n')
                line = 'x' * 984
                for i in range(padding_mb * 1000 * 1000 // 1000):
                    f.write('note%010d=%s\r\n' % (i, line))
            f.write(options_text(label_bytes, changed=padding_mb > 0))
    return prepare


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--rounds', type=int, default=3)
    ap.add_argument('--seconds', type=float, default=5)
    ap.add_argument('--settle', type=float, default=5)
    ap.add_argument('--padding-mb', type=int, default=208)
    ap.add_argument('--program', help='another warpline to measure in place of BUILD/warpline (a "before")')
    ap.add_argument('build')
    a = ap.parse_args()
    warpline = os.path.abspath(a.program or os.path.join(os.path.abspath(a.build), 'warpline'))
    CASES = [('normal', writer()), ('labels 1 MB', writer(label_bytes=1 << 20)),
             ('%d MB file' % a.padding_mb, writer(padding_mb=a.padding_mb))]
    damage = rest.Damage()
    rows = {name: [] for name, _ in CASES}
    with tempfile.TemporaryDirectory() as root:
        rest.at_rest([warpline], root, damage, 2, 1)  # the shader cache gets what the game draws
        for r in range(a.rounds):
            for name, prepare in CASES:
                row = {'start s': rest.start_s([warpline], root, prepare)}
                for k, v in rest.at_rest([warpline], root, damage, a.settle, a.seconds, prepare=prepare,
                                         peak=True).items():
                    row['at rest ' + k] = v
                rows[name].append(row)
                print('round %d, %s: %s' % (r + 1, name, ', '.join('%s %.3g' % kv for kv in row.items())),
                      file=sys.stderr)
    load = os.getloadavg()
    print('machine load (1, 5, 15 min) %.1f %.1f %.1f on %d cores; %d rounds, %.0f s at rest after %.0f s' %
          (load[0], load[1], load[2], os.cpu_count(), a.rounds, a.seconds, a.settle))
    keys = list(rows['normal'][0])
    print('%-14s' % '' + ''.join('%18s' % k.replace('at rest ', '') for k in keys) + '%14s%14s' % ('start x', 'MB x'))
    normal = {k: statistics.median(row[k] for row in rows['normal']) for k in keys}
    for name, _ in CASES:
        median = {k: statistics.median(row[k] for row in rows[name]) for k in keys}
        print('%-14s' % name + ''.join('%18.3f' % median[k] for k in keys) +
              '%14.2f%14.2f' % (median['start s'] / normal['start s'], median['at rest rss MB'] / normal['at rest rss MB']))
    print('rounds (start s, at rest cpu ms/frame, at rest rss MB):')
    for name, _ in CASES:
        print('  %-14s %s' % (name, '  '.join('%.2f/%.1f/%.0f' % (row['start s'], row['at rest cpu ms/frame'],
                                                                   row['at rest rss MB']) for row in rows[name])))


if __name__ == '__main__':
    main()
