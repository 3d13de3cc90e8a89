#!/usr/bin/env python3
"""Writes gfx/fonts/fontdata/bitmap_fonts.cpp, the six built-in bitmap fonts.

Fonts 0 and 1 (6 x 6) are drawn below by hand. Fonts 2, 4 and 5 are the code page 437
character set taken from the VGA console fonts of Debian's console-setup-linux package
(Uni2-VGA8/14/16 with FullGreek and Uni1 for what Uni2 lacks; the package states that its
console fonts are public domain, the 16-row one is under an MIT-style licence). Font 3
(16 x 16 bold) is the 8 x 16 font doubled in width and emboldened.

Usage: make_bitmap_fonts.py CONSOLEFONTS_DIR OUTPUT.cpp
(CONSOLEFONTS_DIR: usr/share/consolefonts of an unpacked console-setup-linux package.)
The output is committed; the build does not run this script.
"""
import gzip
import sys

DATA_BYTES = 8448

# ---- the 6 x 6 font, ink only; each glyph's width (advance) is given in WIDTHS ----
WIDTHS = [0] * 128
WIDTHS[1:5] = [6, 6, 6, 6]
WIDTHS[7] = 1
WIDTHS[32:128] = [int(w) for w in """
4 2 4 6 6 6 6 2 3 3 6 6 3 5 2 6
5 4 5 5 4 5 5 5 5 5 2 3 4 5 4 4
6 5 5 5 5 5 5 5 5 4 5 5 5 6 5 5
5 5 5 5 6 5 5 6 5 6 5 3 6 3 6 7
4 5 5 5 5 5 4 5 5 2 4 4 2 6 5 5
5 5 5 5 4 5 5 6 5 5 5 3 2 3 5 6""".split()]

SMALL = {
    1: ["#....", "###..", "#####", "###..", "#...."],
    2: ["....#", "..###", "#####", "..###", "....#"],
    3: [".....", "..#..", ".###.", "#####", "....."],
    4: ["..#..", ".###.", "#####", ".###.", "..#.."],
    32: [],
    33: ["#", "#", "#", ".", "#"],
    34: ["#.#", "#.#"],
    35: [".#.#.", "#####", ".#.#.", "#####", ".#.#."],
    36: [".####", "#.#..", ".###.", "..#.#", "####."],
    37: ["##..#", "##.#.", "..#..", ".#.##", "#..##"],
    38: [".#...", "#.#..", ".#.#.", "#..#.", ".##.#"],
    39: ["#", "#"],
    40: [".#", "#.", "#.", "#.", ".#"],
    41: ["#.", ".#", ".#", ".#", "#."],
    42: ["..#..", "#.#.#", ".###.", "#.#.#", "..#.."],
    43: [".....", "..#..", "#####", "..#.."],
    44: ["..", "..", "..", "..", ".#", "#."],
    45: ["....", "....", "####"],
    46: [".", ".", ".", ".", "#"],
    47: ["....#", "...#.", "..#..", ".#...", "#...."],
    48: [".##.", "#..#", "#..#", "#..#", ".##."],
    49: [".#.", "##.", ".#.", ".#.", "###"],
    50: ["###.", "...#", ".##.", "#...", "####"],
    51: ["###.", "...#", ".##.", "...#", "###."],
    52: ["#.#", "#.#", "###", "..#", "..#"],
    53: ["####", "#...", "###.", "...#", "###."],
    54: [".##.", "#...", "###.", "#..#", ".##."],
    55: ["####", "...#", "..#.", ".#..", ".#.."],
    56: [".##.", "#..#", ".##.", "#..#", ".##."],
    57: [".##.", "#..#", ".###", "...#", ".##."],
    58: [".", "#", ".", "#"],
    59: ["..", ".#", "..", ".#", "#."],
    60: ["..#", ".#.", "#..", ".#.", "..#"],
    61: ["....", "####", "....", "####"],
    62: ["#..", ".#.", "..#", ".#.", "#.."],
    63: ["##.", "..#", ".#.", "...", ".#."],
    64: [".###.", "#...#", "#.###", "#....", ".###."],
    65: [".##.", "#..#", "####", "#..#", "#..#"],
    66: ["###.", "#..#", "###.", "#..#", "###."],
    67: [".###", "#...", "#...", "#...", ".###"],
    68: ["###.", "#..#", "#..#", "#..#", "###."],
    69: ["####", "#...", "###.", "#...", "####"],
    70: ["####", "#...", "###.", "#...", "#..."],
    71: [".###", "#...", "#.##", "#..#", ".###"],
    72: ["#..#", "#..#", "####", "#..#", "#..#"],
    73: ["###", ".#.", ".#.", ".#.", "###"],
    74: ["...#", "...#", "...#", "#..#", ".##."],
    75: ["#..#", "#.#.", "##..", "#.#.", "#..#"],
    76: ["#...", "#...", "#...", "#...", "####"],
    77: ["#...#", "##.##", "#.#.#", "#...#", "#...#"],
    78: ["#..#", "##.#", "#.##", "#..#", "#..#"],
    79: [".##.", "#..#", "#..#", "#..#", ".##."],
    80: ["###.", "#..#", "###.", "#...", "#..."],
    81: [".##.", "#..#", "#..#", "#.#.", ".#.#"],
    82: ["###.", "#..#", "###.", "#.#.", "#..#"],
    83: [".###", "#...", ".##.", "...#", "###."],
    84: ["#####", "..#..", "..#..", "..#..", "..#.."],
    85: ["#..#", "#..#", "#..#", "#..#", ".##."],
    86: ["#..#", "#..#", "#..#", ".##.", ".##."],
    87: ["#...#", "#...#", "#.#.#", "##.##", "#...#"],
    88: ["#..#", "#..#", ".##.", "#..#", "#..#"],
    89: ["#...#", ".#.#.", "..#..", "..#..", "..#.."],
    90: ["####", "...#", ".##.", "#...", "####"],
    91: ["##", "#.", "#.", "#.", "##"],
    92: ["#....", ".#...", "..#..", "...#.", "....#"],
    93: ["##", ".#", ".#", ".#", "##"],
    94: ["..#..", ".#.#.", "#...#"],
    95: ["......", "......", "......", "......", "......", "######"],
    96: ["#..", ".#."],
    97: ["....", "....", ".###", "#..#", ".###"],
    98: ["#...", "#...", "###.", "#..#", "###."],
    99: ["....", "....", ".###", "#...", ".###"],
    100: ["...#", "...#", ".###", "#..#", ".###"],
    101: ["....", "....", ".##.", "###.", ".###"],
    102: [".##", "#..", "##.", "#..", "#.."],
    103: ["....", "....", ".###", "#..#", ".###", "###."],
    104: ["#...", "#...", "###.", "#..#", "#..#"],
    105: ["#", ".", "#", "#", "#"],
    106: ["..#", "...", "..#", "..#", "..#", "##."],
    107: ["#..", "#..", "#.#", "##.", "#.#"],
    108: ["#", "#", "#", "#", "#"],
    109: [".....", ".....", "####.", "#.#.#", "#.#.#"],
    110: ["....", "....", "###.", "#..#", "#..#"],
    111: ["....", "....", ".##.", "#..#", ".##."],
    112: ["....", "....", "###.", "#..#", "###.", "#..."],
    113: ["....", "....", ".###", "#..#", ".###", "...#"],
    114: ["....", "....", "#.##", "##..", "#..."],
    115: ["....", "....", ".###", ".##.", "###."],
    116: [".#.", ".#.", "###", ".#.", ".##"],
    117: ["....", "....", "#..#", "#..#", ".###"],
    118: ["....", "....", "#..#", "#..#", ".##."],
    119: [".....", ".....", "#...#", "#.#.#", ".#.#."],
    120: ["....", "....", "#..#", ".##.", "#..#"],
    121: ["....", "....", "#..#", "#..#", ".###", "###."],
    122: ["....", "....", "####", ".##.", "####"],
    123: [".#", ".#", "#.", ".#", ".#"],
    124: ["#", "#", "#", "#", "#"],
    125: ["#.", "#.", ".#", "#.", "#."],
    126: ["....", ".#.#", "#.#."],
    127: ["..#..", ".#.#.", "#...#", "#...#", "#####"],
}


def small_rows(code):
    rows = SMALL.get(code, [])
    out = []
    for r in range(6):
        bits = rows[r] if r < len(rows) else ""
        assert not bits or len(bits) < WIDTHS[code], code  # a gap column after the ink
        v = 0
        for c, ch in enumerate(bits):
            if ch == "#":
                v |= 0x80 >> c
        out.append(v)
    return out


# ---- code page 437 from the console fonts ----
CP437_LOW = "\u0000☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
ALTERNATES = {0x25BA: [0x25B6], 0x25C4: [0x25C0]}


def cp437_unicode(code):
    if code == 0:
        return None
    if code < 32:
        return ord(CP437_LOW[code])
    if code == 127:
        return 0x2302
    return ord(bytes([code]).decode("cp437"))


def load_psf(path):
    d = gzip.open(path).read()
    assert d[0:2] == b"\x36\x04", path
    mode, h = d[2], d[3]
    n = 512 if mode & 1 else 256
    glyphs = [d[4 + i * h:4 + (i + 1) * h] for i in range(n)]
    umap = {}
    p, g = 4 + n * h, 0
    while mode & 2 and g < n and p + 1 < len(d):
        v = d[p] | d[p + 1] << 8
        p += 2
        if v == 0xFFFF:
            g += 1
        elif v != 0xFFFE:
            umap.setdefault(v, g)
    return h, glyphs, umap


def cp437_font(folder, size, taller=None):
    faces = [load_psf(f"{folder}/{name}-{size}.psf.gz") for name in ("Uni2", "FullGreek", "Uni1")]
    height = faces[0][0]
    out = []
    missing = []
    for code in range(256):
        u = cp437_unicode(code)
        rows = bytes(height)
        if u is not None:
            for cand in [u] + ALTERNATES.get(u, []):
                found = [f for f in faces if cand in f[2]]
                if found:
                    f = found[0]
                    rows = f[1][f[2][cand]]
                    break
            else:
                if taller is None:
                    missing.append(code)
                else:  # rows sampled from the taller font's glyph
                    t = taller[code]
                    rows = bytes(t[r * len(t) // height + (len(t) // height) // 2] for r in range(height))
        out.append(list(rows))
    if missing:
        sys.exit(f"{size}: no glyph for codes {missing}")
    return out


SEGMENT_DIGITS = {  # codes 1..3 of the 8 x 8 font
    1: ["........", "......#.", "......#.", "........", "......#.", "......#.", "........", "........"],
    2: ["..####..", "......#.", "......#.", "..####..", "..#.....", "..#.....", "..####..", "........"],
    3: ["..####..", "......#.", "......#.", "..####..", "......#.", "......#.", "..####..", "........"],
}


def thin_frame(up, down, left, right):  # one-pixel lines through column 3 and row 3
    rows = []
    for r in range(8):
        v = 0
        if (r < 3 and up) or (r > 3 and down) or r == 3:
            v |= 0x10
        if r == 3:
            v |= (0xE0 if left else 0) | (0x0F if right else 0)
        rows.append(v)
    return rows


THIN_FRAME = {  # the single-line pieces in place of the double-line ones
    200: thin_frame(1, 0, 0, 1), 201: thin_frame(0, 1, 0, 1), 202: thin_frame(1, 0, 1, 1),
    203: thin_frame(0, 1, 1, 1), 204: thin_frame(1, 1, 0, 1), 205: thin_frame(0, 0, 1, 1),
    206: thin_frame(1, 1, 1, 1),
}
EMPTY_ACCENTED = list(range(128, 145)) + list(range(147, 155)) + list(range(160, 166)) + [225]


def art(rows):
    return [sum(0x80 >> c for c, ch in enumerate(r) if ch == "#") for r in rows]


def bold_wide(rows16):
    out = []
    for v in rows16:
        w = 0
        for c in range(8):
            if v & (0x80 >> c):
                w |= 0xC000 >> (2 * c)
        w |= w >> 1
        out += [w >> 8 & 0xFF, w & 0xFF]
    return out


def main():
    folder, target = sys.argv[1], sys.argv[2]
    f16 = cp437_font(folder, "VGA16")
    f8 = cp437_font(folder, "VGA8", f16)
    f14 = cp437_font(folder, "VGA14", f16)
    for code, rows in SEGMENT_DIGITS.items():
        f8[code] = art(rows)
    for code, rows in THIN_FRAME.items():
        f8[code] = rows
    for code in EMPTY_ACCENTED:
        f14[code] = [0] * 14

    font0 = [b for code in range(128) for b in small_rows(code)] + WIDTHS
    font1 = [b for code in range(32, 128) for b in small_rows(code)]
    font2 = [b for g in f8 for b in g]
    font3 = [b for code in range(32, 128) for b in bold_wide(f16[code])]
    font4 = [b for g in f16 for b in g]
    font5 = [b for g in f14 for b in g]
    fonts = [
        (6, 6, 1, 1, 0, 127, 768, font0, "small proportional font"),
        (6, 6, 1, 0, 32, 127, 0, font1, "small fixed-width font"),
        (8, 8, 1, 0, 0, 255, 0, font2, "8 x 8 code page 437, segment digits at 1-3, thin frame pieces at 200-206"),
        (16, 16, 2, 0, 32, 127, 0, font3, "large bold font"),
        (8, 16, 1, 0, 0, 255, 0, font4, "8 x 16 code page 437"),
        (8, 14, 1, 0, 0, 255, 0, font5, "8 x 14 code page 437, accented letters empty"),
    ]
    with open(target, "w") as out:
        out.write("// The six built-in bitmap fonts. Written by scripts/make_bitmap_fonts.py: the 6 x 6 fonts\n")
        out.write("// drawn by hand, the code page 437 fonts from the public-domain VGA console fonts of\n")
        out.write("// Debian's console-setup-linux. Edit the script, not this file.\n")
        out.write('#include "gfx/fonts/bitmap_fonts.h"\n\n')
        out.write("const BitmapFont bitmap_fonts[BITMAP_FONT_COUNT] = {\n")
        for (w, h, rb, prop, first, last, table, data, what) in fonts:
            assert len(data) <= DATA_BYTES
            while data and data[-1] == 0:
                data = data[:-1]
            out.write(f"    // {what}\n")
            out.write(f"    {{{w}, {h}, {rb}, {prop}, {first}, {last}, {table}, {{\n")
            for i in range(0, len(data), 16):
                out.write("        " + ", ".join(f"0x{b:02x}" for b in data[i:i + 16]) + ",\n")
            out.write("    }},\n")
        out.write("};\n")


main()
