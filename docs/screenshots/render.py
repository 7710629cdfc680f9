#!/usr/bin/python3
"""Draws a tmux pane, as `tmux capture-pane -e -p` gives it, the way a VGA text screen shows it:
9x16-pixel cells of a CP437 console font (the 9th column repeats the 8th for the line-drawing
characters 0xC0-0xDF, as the VGA does), the sixteen colours of the PC, and the cursor as an
underline. Blinking text is drawn as it stands between blinks.

    render.py FONT.psf[.gz] CAPTURE.txt CURSOR_X CURSOR_Y OUT.png
"""

import gzip
import re
import struct
import sys

from PIL import Image

COLUMNS, ROWS = 80, 25

# The VGA's sixteen colours in the order of the terminal's colour numbers (ANSI 0-15): black,
# red, green, brown, blue, magenta, cyan, light grey, then the bright ones.
PALETTE = [
    (0x00, 0x00, 0x00), (0xAA, 0x00, 0x00), (0x00, 0xAA, 0x00), (0xAA, 0x55, 0x00),
    (0x00, 0x00, 0xAA), (0xAA, 0x00, 0xAA), (0x00, 0xAA, 0xAA), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0xFF, 0x55, 0x55), (0x55, 0xFF, 0x55), (0xFF, 0xFF, 0x55),
    (0x55, 0x55, 0xFF), (0xFF, 0x55, 0xFF), (0x55, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
DEFAULT_FG, DEFAULT_BG = 7, 0


def read_psf(path):
    """The font's glyph height, its glyphs (rows of bytes) and its Unicode table."""
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rb") as f:
        data = f.read()
    umap = {}
    if data[:2] == b"\x36\x04":  # PSF1
        mode, height = data[2], data[3]
        count = 512 if mode & 1 else 256
        glyphs = [data[4 + i * height : 4 + (i + 1) * height] for i in range(count)]
        table, pos, glyph = data[4 + count * height :], 0, 0
        while glyph < count and pos + 1 < len(table):
            (code,) = struct.unpack_from("<H", table, pos)
            pos += 2
            if code == 0xFFFF:
                glyph += 1
            elif code != 0xFFFE:
                umap.setdefault(code, glyph)
        return height, 8, glyphs, umap
    magic, _, header, _, count, size, height, width = struct.unpack_from("<8I", data)
    if magic != 0x864AB572 or width != 8:
        sys.exit(f"{path}: not an 8-pixel-wide PSF font")
    glyphs = [data[header + i * size : header + (i + 1) * size] for i in range(count)]
    table, pos, glyph = data[header + count * size :], 0, 0
    while glyph < count and pos < len(table):
        byte = table[pos]
        if byte in (0xFE, 0xFF):
            glyph += byte == 0xFF
            pos += 1
            continue
        length = 1 if byte < 0x80 else 2 if byte < 0xE0 else 3 if byte < 0xF0 else 4
        umap.setdefault(ord(table[pos : pos + length].decode("utf-8")), glyph)
        pos += length
    return height, 8, glyphs, umap


def parse_capture(text):
    """The 80x25 cells: (character, foreground, background), colours 0-15."""
    cells = [[(" ", DEFAULT_FG, DEFAULT_BG)] * COLUMNS for _ in range(ROWS)]
    fg, bg, bold, reverse = DEFAULT_FG, DEFAULT_BG, False, False
    for y, line in enumerate(text.split("\n")[:ROWS]):
        x = 0
        for token in re.finditer(r"\x1b\[([0-9;:]*)m|\x1b[^\[]|(.)", line):
            if token.group(2) is None:
                if token.group(1) is None:
                    continue
                params = [int(p) if p else 0 for p in re.split("[;:]", token.group(1))]
                i = 0
                while i < len(params):
                    p = params[i]
                    if p == 0:
                        fg, bg, bold, reverse = DEFAULT_FG, DEFAULT_BG, False, False
                    elif p == 1:
                        bold = True
                    elif p == 22:
                        bold = False
                    elif p == 7:
                        reverse = True
                    elif p == 27:
                        reverse = False
                    elif 30 <= p <= 37:
                        fg = p - 30
                    elif 90 <= p <= 97:
                        fg = p - 90 + 8
                    elif 40 <= p <= 47:
                        bg = p - 40
                    elif 100 <= p <= 107:
                        bg = p - 100 + 8
                    elif p == 39:
                        fg = DEFAULT_FG
                    elif p == 49:
                        bg = DEFAULT_BG
                    elif p in (38, 48) and i + 2 < len(params) and params[i + 1] == 5:
                        if p == 38:
                            fg = params[i + 2] % 16
                        else:
                            bg = params[i + 2] % 16
                        i += 2
                    i += 1
                continue
            if x < COLUMNS:
                shown_fg = fg + 8 if bold and fg < 8 else fg
                cells[y][x] = (token.group(2), bg, shown_fg) if reverse else (
                    token.group(2), shown_fg, bg)
            x += 1
    return cells


def render(font_path, capture_path, cursor_x, cursor_y, out_path):
    height, _, glyphs, umap = read_psf(font_path)
    with open(capture_path, encoding="utf-8") as f:
        cells = parse_capture(f.read())
    missing = sorted({ch for row in cells for ch, _, _ in row if ord(ch) not in umap})
    if missing:
        sys.exit(f"{font_path} has no glyph for: {''.join(missing)}")
    image = Image.new("RGB", (COLUMNS * 9, ROWS * height))
    pixels = image.load()
    for y, row in enumerate(cells):
        for x, (ch, fg, bg) in enumerate(row):
            index = umap[ord(ch)]
            glyph = glyphs[index]
            for gy in range(height):
                bits = glyph[gy]
                # The VGA's ninth column: the eighth again for 0xC0-0xDF, blank for the rest.
                ninth = bits & 1 if 0xC0 <= index <= 0xDF else 0
                for gx in range(9):
                    on = (bits >> (7 - gx)) & 1 if gx < 8 else ninth
                    pixels[x * 9 + gx, y * height + gy] = PALETTE[fg if on else bg]
    if 0 <= cursor_x < COLUMNS and 0 <= cursor_y < ROWS:
        fg = cells[cursor_y][cursor_x][1]
        for gy in (height - 3, height - 2):
            for gx in range(9):
                pixels[cursor_x * 9 + gx, cursor_y * height + gy] = PALETTE[fg]
    image.save(out_path, optimize=True)


if __name__ == "__main__":
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    render(sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5])
