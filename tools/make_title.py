#!/usr/bin/env python3
"""Writes files/DHANSI.DAT, the colour title screen shown to ANSI callers.

The screen is plain ASCII with ANSI colour (SGR) sequences only, CR LF line
ends, at most 80 columns and 23 lines, so that the game's "press any key"
line still fits on a 24-line terminal. Run it from anywhere:
    python3 tools/make_title.py
"""
import pathlib
import random

WIDTH, HEIGHT = 79, 23
ESC = "\x1b["

# Colours as SGR parameters.
RESET = "0"
DIM_WHITE, WHITE = "0;37", "1;37"
BLUE, BRIGHT_BLUE = "0;34", "1;34"
CYAN, BRIGHT_CYAN = "0;36", "1;36"
YELLOW, BRIGHT_YELLOW = "0;33", "1;33"
RED, BRIGHT_RED = "0;31", "1;31"
MAGENTA, BRIGHT_MAGENTA = "0;35", "1;35"
GREEN = "0;32"

FONT = {
    "D": ["##### ", "##  ##", "##  ##", "##  ##", "##### "],
    "R": ["##### ", "##  ##", "##### ", "## ## ", "##  ##"],
    "I": ["######", "  ##  ", "  ##  ", "  ##  ", "######"],
    "F": ["######", "##    ", "####  ", "##    ", "##    "],
    "T": ["######", "  ##  ", "  ##  ", "  ##  ", "  ##  "],
    "H": ["##  ##", "##  ##", "######", "##  ##", "##  ##"],
    "A": [" #### ", "##  ##", "######", "##  ##", "##  ##"],
    "U": ["##  ##", "##  ##", "##  ##", "##  ##", " #### "],
    "L": ["##    ", "##    ", "##    ", "##    ", "######"],
}
TITLE_COLOURS = [BRIGHT_YELLOW, BRIGHT_YELLOW, YELLOW, BRIGHT_RED, RED]

SHIP = [
    r"                ___",
    r"        _______/___\__________",
    r"       |____  DH-7   [][][] __\>",
    r"        \_____________________/",
]

PLANET = [
    r"    .-'''''-.",
    r"  .'  .  ~   '.",
    r"=(=============)=",
    r"  '.  ~   .  .'",
    r"    '-.....-'",
]


class Canvas:
    def __init__(self):
        self.cells = [[(" ", RESET) for _ in range(WIDTH)] for _ in range(HEIGHT)]

    def put(self, row, col, text, colour):
        for i, ch in enumerate(text):
            if ch != " " and 0 <= col + i < WIDTH:
                self.cells[row][col + i] = (ch, colour)

    def free(self, row, col):
        return self.cells[row][col][0] == " "

    def render(self):
        out = []
        for row in self.cells:
            line, current = "", None
            last = max((i for i, (ch, _) in enumerate(row) if ch != " "), default=-1)
            for ch, colour in row[: last + 1]:
                if ch != " " and colour != current:
                    line += ESC + colour + "m"
                    current = colour
                line += ch
            out.append(line + ESC + RESET + "m")
        return "\r\n".join(out) + "\r\n"


def centre(text):
    return (WIDTH - len(text)) // 2


def main():
    c = Canvas()
    title = ["  ".join(FONT[ch][r] for ch in "DRIFTHAUL") for r in range(5)]
    top = 3
    for r, line in enumerate(title):
        c.put(top + r, centre(line), line, TITLE_COLOURS[r])
    rule = "=" * (len(title[0]) + 4)
    c.put(top + 6, centre(rule), rule, BLUE)
    tagline = "Trade the lanes.   Outgun the Cabal.   Own the drift."
    c.put(top + 8, centre(tagline), tagline, WHITE)

    for r, line in enumerate(SHIP):
        c.put(13 + r, 4, line, WHITE)
    hull = SHIP[2]
    for part, colour in (("DH-7", BRIGHT_CYAN), ("[][][]", YELLOW), (">", BRIGHT_YELLOW)):
        c.put(15, 4 + hull.index(part), part, colour)
    c.put(15, 3, "- - - ==", BRIGHT_RED)
    for r, line in enumerate(PLANET):
        c.put(12 + r, 54, line, CYAN)
    c.put(14, 54, "=(", BRIGHT_MAGENTA)
    c.put(14, 56, "=" * 13, MAGENTA)
    c.put(14, 69, ")=", BRIGHT_MAGENTA)

    lines = [
        ("A multi-player space-trading game: buy low, sell high, fly far", BRIGHT_CYAN, 19),
        ("Copyright (C) 2026 the Drifthaul developers", DIM_WHITE, 21),
    ]
    for text, colour, row in lines:
        c.put(row, centre(text), text, colour)

    # The star field, the same every time the screen is rebuilt.
    rng = random.Random(500)
    for _ in range(120):
        row, col = rng.randrange(HEIGHT), rng.randrange(WIDTH)
        busy = any(not c.free(row, x) for x in range(max(0, col - 2), min(WIDTH, col + 3)))
        if busy or (top <= row < top + 9 and 3 <= col < WIDTH - 3):
            continue
        star, colour = rng.choice(
            [(".", DIM_WHITE)] * 6 + [(".", BLUE)] * 3 + [("*", WHITE), ("+", BRIGHT_CYAN), ("*", BRIGHT_YELLOW), ("o", BRIGHT_BLUE)]
        )
        c.put(row, col, star, colour)

    text = c.render()
    for line in text.split("\r\n"):
        plain = ""
        i = 0
        while i < len(line):
            if line.startswith(ESC, i):
                i = line.index("m", i) + 1
            else:
                plain += line[i]
                i += 1
        assert len(plain) <= 80 and all(32 <= ord(ch) <= 126 for ch in plain), plain
    assert text.count("\r\n") <= HEIGHT
    target = pathlib.Path(__file__).resolve().parent.parent / "files" / "DHANSI.DAT"
    target.write_bytes(text.encode("ascii"))


if __name__ == "__main__":
    main()
