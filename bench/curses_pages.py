#!/usr/bin/env python3
"""A curses program that shows text screens from the headless host's .txt dumps, one per
key (the first at start), in their colours, and ends after the last: the curses side of
the terminal-bytes benchmark. ncurses finds the scrolls itself (idlok).
   curses_pages.py PAGE.txt...
"""
import curses
import locale
import sys

# BIOS colour numbers to curses' (red and blue trade places); 8-15 bright.
BIOS_TO_CURSES = [0, 4, 2, 6, 1, 5, 3, 7]


def read_dump(path):
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    text = [(line + " " * 80)[:80] for line in lines[:25]]
    attrs = [[int(v, 16) for v in line.split()] for line in lines[26:51]]
    return text, attrs


def main(stdscr, pages):
    curses.curs_set(0)
    stdscr.idlok(True)
    pairs = {}

    def pair(attr):
        fg, bg = attr & 15, (attr >> 4) & 7
        key = (fg, bg)
        if key not in pairs:
            n = len(pairs) + 1
            curses.init_pair(n, BIOS_TO_CURSES[fg & 7] + (8 if fg & 8 else 0), BIOS_TO_CURSES[bg])
            pairs[key] = n
        return curses.color_pair(pairs[key]) | (curses.A_BLINK if attr & 0x80 else 0)

    for i, (text, attrs) in enumerate(pages):
        for row in range(25):
            for col in range(80):
                try:
                    stdscr.addstr(row, col, text[row][col], pair(attrs[row][col]))
                except curses.error:
                    pass  # the last cell moves the cursor past the screen
        stdscr.refresh()
        stdscr.getch()


if __name__ == "__main__":
    locale.setlocale(locale.LC_ALL, "")
    pages = [read_dump(p) for p in sys.argv[1:]]
    curses.wrapper(lambda s: (curses.start_color(), main(s, pages)))
