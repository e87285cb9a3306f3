#!/usr/bin/env python3
"""The terminal host on pseudo-terminals whose other side is this script, playing the
terminal (it answers the start's questions).

1. Terminal bytes, the reader against a curses program, in one harness:
the issue IX reader with --host=tty opens the first article ("Start"); then one line
down (Down) and a page down (PgDn). The curses program (curses_pages.py, ncurses through
Python) shows the same three screens, taken from the headless host's dumps of the same
keys, one per key. Each side runs on an 80x25 pseudo-terminal with TERM=xterm-256color;
the bytes each writes after the key, until it has been quiet for a while, are counted.
Goal: the reader at most what curses writes for each of the three, at 256 and 24-bit
colours.

2. The intro with real pixels: its picture and scroller as sixel images and as images of
the kitty graphics protocol (the terminal answering as a sixel terminal, then as kitty,
with cells of 10x20 pixels), and in half blocks; CPU time of the process (every thread,
from /proc/PID/stat) and the bytes written per second, over SECONDS after a settling
time. The limit is the window host's 15 % of a core.

   tty_pty_bench.py BUILD_DIR [SECONDS]
"""
import os
import pty
import select
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
QUIET = 0.4  # seconds without output that end a measurement


class Pty:
    def __init__(self, argv, env):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            for k, v in env.items():
                if v is None:
                    os.environ.pop(k, None)
                else:
                    os.environ[k] = v
            os.execv(argv[0], argv)
        import fcntl, struct, termios
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.out = b""

    def read_until_quiet(self, quiet=QUIET, answer_attributes=False, answer=b"\x1b[?62;22c", until=None):
        start = len(self.out)
        last = time.time()
        while time.time() - last < quiet and (until is None or time.time() < until):
            r, _, _ = select.select([self.fd], [], [], 0.05)
            if r:
                try:
                    data = os.read(self.fd, 1 << 20)
                except OSError:
                    break
                if not data:
                    break
                self.out += data
                last = time.time()
                if answer_attributes and b"\x1b[c" in data:
                    os.write(self.fd, answer)
                    answer_attributes = False
        return len(self.out) - start

    def key(self, seq):
        os.write(self.fd, seq)
        return self.read_until_quiet()

    def cpu_ticks(self):
        with open("/proc/%d/stat" % self.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])

    def close(self):
        try:
            os.kill(self.pid, 9)
        except ProcessLookupError:
            pass
        os.waitpid(self.pid, 0)


def terminal_bytes(build):
    issue = os.path.join(build, "issue-ix")
    reader = os.path.join(build, "reader", "kelvarondis9")
    work = tempfile.mkdtemp()
    keys = ["wait:30 Space wait:30 Enter wait:5", "Down wait:5", "PgDn wait:5"]
    dumps = []
    script = ""
    for k in keys:
        script = (script + " " + k).strip()
        path = os.path.join(work, "page%d.txt" % len(dumps))
        subprocess.run([reader, "--host=headless", "--issue=" + issue, "--keys=" + script, "--dump=" + path, "s"],
                       check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        dumps.append(path)

    rows = []
    for name, colorterm in (("reader, 256 colours", None), ("reader, 24-bit", "truecolor")):
        env = {"TERM": "xterm-256color", "COLORTERM": colorterm, "TMUX": None}
        p = Pty([reader, "--host=tty", "--issue=" + issue, "s"], env)
        p.read_until_quiet(1.0, answer_attributes=True)  # the title picture, faded in
        p.key(b" ")  # the menu
        page = p.key(b"\r")  # the article
        line = p.key(b"\x1b[B")
        more = p.key(b"\x1b[6~")
        p.close()
        rows.append((name, page, line, more))
    env = {"TERM": "xterm-256color", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
    p = Pty([sys.executable, os.path.join(HERE, "curses_pages.py")] + dumps, env)
    page = p.read_until_quiet(1.0)
    line = p.key(b" ")
    more = p.key(b" ")
    p.close()
    rows.append(("curses (ncurses, Python)", page, line, more))

    print("%-26s %12s %14s %12s %12s" % ("program", "the page", "one line down", "a page down", "line/page"))
    for name, page, line, more in rows:
        print("%-26s %10d B %12d B %10d B %11.1f%%" % (name, page, line, more, 100.0 * line / max(page, 1)))
    curses = rows[2]
    for name, page, line, more in rows[:2]:
        ratios = [ours / max(theirs, 1) for ours, theirs in zip((page, line, more), curses[1:])]
        print("%s against curses: the page %.2f, one line down %.2f, a page down %.2f of its bytes: %s" %
              (name, ratios[0], ratios[1], ratios[2], "MET" if max(ratios) <= 1 else "MISSED"))
    print("goal: one line down at most a quarter of a page: %s" %
          ("MET" if rows[0][2] * 4 <= rows[0][1] else "MISSED"))


ANSWERS = {
    "sixel": b"\x1b[6;20;10t\x1b[?62;4;22c",
    "kitty": b"\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t\x1b[?62;22c",
    "blocks": b"\x1b[6;20;10t\x1b[?62;22c",
}


def intro_cpu(build, seconds):
    intro = os.path.join(build, "intro", "kelvarondis-intro")
    issue = os.path.join(build, "issue-ix")
    hz = os.sysconf("SC_CLK_TCK")
    print("%-30s %10s %12s  %s" % ("intro in the terminal", "CPU", "bytes/s", "limit 15 % of a core"))
    for mode, answer in ANSWERS.items():
        env = {"TERM": "xterm-256color", "COLORTERM": "truecolor", "TMUX": None,
               "SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": "/dev/null"}
        p = Pty([intro, "--host=tty", "--issue=" + issue], env)
        p.read_until_quiet(quiet=100, answer_attributes=True, answer=answer, until=time.time() + 3)
        t0, c0, b0 = time.time(), p.cpu_ticks(), len(p.out)
        p.read_until_quiet(quiet=100, until=time.time() + seconds)
        t1, c1, b1 = time.time(), p.cpu_ticks(), len(p.out)
        p.close()
        share = (c1 - c0) / hz / (t1 - t0) * 100
        print("%-30s %8.1f %% %10.0f  ratio %.2f of the limit %s" %
              (mode, share, (b1 - b0) / (t1 - t0), share / 15, "MET" if share <= 15 else "MISSED"))


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10
    terminal_bytes(build)
    print()
    intro_cpu(build, seconds)


if __name__ == "__main__":
    main()
