#!/usr/bin/env python3
"""Draws the program icon: a yellow safety helmet above a rolled sheet.

32 x 32 pixels, 16 colours (an indexed PNG with one transparent index), made
from a few shapes so that it can be redrawn and tweaked here instead of in a
paint program. Writes next to this script zorvik.png (for the window),
zorvik.ico (the Windows program icon, a classic 16-colour icon), and the
desktop's icon theme sizes under hicolor/: SIZExSIZE/apps/zorvik.png, the
32 x 32 picture resampled by area (whole multiples stay sharp pixel art), and
scalable/apps/zorvik.svg, the same pixels as squares. Standard library only.

    python3 ui/resources/make_icon.py [FOLDER]   (default: next to this script)
"""
import os
import struct
import sys
import zlib

SIZE = 32
# The sizes a desktop asks an icon theme for.
THEME_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)

PALETTE = [
    (0, 0, 0),        # 0 transparent
    (24, 24, 24),     # 1 outline
    (255, 214, 0),    # 2 helmet yellow
    (214, 160, 0),    # 3 helmet shade
    (255, 246, 150),  # 4 helmet highlight
    (250, 242, 210),  # 5 sheet
    (222, 204, 150),  # 6 sheet shade
    (160, 112, 48),   # 7 roll edge
    (110, 110, 120),  # 8 writing
    (255, 236, 90),   # 9 helmet light
]
PALETTE += [(0, 0, 0)] * (16 - len(PALETTE))


def in_dome(x, y):
    # Upper half of an ellipse around (15.5, 14).
    dx, dy = (x - 15.5) / 10.5, (y - 14.0) / 11.5
    return y <= 13 and dx * dx + dy * dy <= 1.0


def in_brim(x, y):
    return 13 <= y <= 15 and 2 <= x <= 29 and not ((x in (2, 29)) and y == 13)


def in_sheet(x, y):
    return 19 <= y <= 29 and 7 <= x <= 24


def in_roll(x, y):
    # The two rolled ends: upright cylinders wider than the sheet.
    return 17 <= y <= 30 and (3 <= x <= 7 or 24 <= x <= 28)


def draw():
    px = [[0] * SIZE for _ in range(SIZE)]
    for y in range(SIZE):
        for x in range(SIZE):
            if in_dome(x, y):
                c = 2
                if x >= 21:
                    c = 3
                if 14 <= x <= 17 and y >= 4:       # the raised ridge
                    c = 9 if x <= 15 else 3
                if (x - 10) ** 2 + (y - 8) ** 2 <= 4:
                    c = 4
                px[y][x] = c
            elif in_brim(x, y):
                px[y][x] = 3 if y == 15 or x >= 26 else 2
            elif in_roll(x, y):
                left = x <= 7
                edge = x in (3, 24)
                rim = y in (17, 30)
                c = 6
                if x in (4, 25):
                    c = 5
                if x in (7, 28) or edge or rim:
                    c = 7
                if (left and x == 6) or (not left and x == 27):
                    c = 6
                px[y][x] = c
            elif in_sheet(x, y):
                px[y][x] = 5
                if y in (21, 23, 25, 27) and 10 <= x <= 21:
                    # lines of writing with a few gaps between words
                    if not ((y == 21 and x in (14, 18)) or (y == 23 and x == 16)
                            or (y == 25 and x in (13, 19)) or (y == 27 and x >= 17)):
                        px[y][x] = 8
                if y == 29:
                    px[y][x] = 6
    # Outline every shape against the background.
    out = [row[:] for row in px]
    for y in range(SIZE):
        for x in range(SIZE):
            if px[y][x] == 0:
                continue
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                nx, ny = x + dx, y + dy
                if not (0 <= nx < SIZE and 0 <= ny < SIZE) or px[ny][nx] == 0:
                    out[y][x] = 1
                    break
    # The line where the dome meets the brim, and the sheet's top edge.
    for x in range(5, 27):
        if out[12][x] in (2, 3, 4, 9):
            out[12][x] = 3
    for x in range(8, 24):
        out[19][x] = 1
    return out


def png(pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(row) for row in pixels)
    plte = b"".join(bytes(c) for c in PALETTE)
    trns = b"\x00" + b"\xff" * 15
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 3, 0, 0, 0))
            + chunk(b"PLTE", plte) + chunk(b"tRNS", trns)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico(pixels):
    """One 32 x 32 image, 4 bits a pixel, index 0 transparent through the mask."""
    rows = list(reversed(pixels))  # bitmaps are stored bottom-up
    colour = b"".join(bytes((row[x] << 4) | row[x + 1] for x in range(0, SIZE, 2)) for row in rows)
    mask = b"".join(
        int("".join("1" if v == 0 else "0" for v in row), 2).to_bytes(SIZE // 8, "big")
        for row in rows)
    palette = b"".join(bytes((b, g, r, 0)) for (r, g, b) in PALETTE)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 4, 0,
                         len(colour) + len(mask), 0, 0, 16, 0)
    image = header + palette + colour + mask
    return (struct.pack("<HHH", 0, 1, 1)
            + struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
            + image)


def resample(pixels, size):
    """RGBA rows of SIZE-pixel art scaled to size x size, each output pixel the
    area-weighted mean of the source pixels it covers (premultiplied alpha)."""
    scale = SIZE / size
    out = []
    for oy in range(size):
        row = bytearray()
        for ox in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            y0, y1 = oy * scale, (oy + 1) * scale
            x0, x1 = ox * scale, (ox + 1) * scale
            for sy in range(int(y0), min(SIZE, int(-(-y1 // 1)))):
                wy = min(y1, sy + 1) - max(y0, sy)
                for sx in range(int(x0), min(SIZE, int(-(-x1 // 1)))):
                    w = wy * (min(x1, sx + 1) - max(x0, sx))
                    index = pixels[sy][sx]
                    if w <= 0 or index == 0:
                        continue
                    r, g, b = PALETTE[index]
                    acc[0] += w * r
                    acc[1] += w * g
                    acc[2] += w * b
                    acc[3] += w
            area = scale * scale
            alpha = acc[3] / area
            if alpha <= 0:
                row += b"\0\0\0\0"
            else:
                row += bytes(round(c / acc[3]) for c in acc[:3]) + bytes((round(255 * alpha),))
        out.append(bytes(row))
    return out


def png_rgba(rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    size = len(rows)
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def svg(pixels):
    """The pixels as squares, one rectangle per run of a colour in a row."""
    rects = []
    for y, row in enumerate(pixels):
        x = 0
        while x < SIZE:
            index = row[x]
            end = x
            while end < SIZE and row[end] == index:
                end += 1
            if index:
                colour = "#%02x%02x%02x" % PALETTE[index]
                rects.append(f'<rect x="{x}" y="{y}" width="{end - x}" height="1" fill="{colour}"/>')
            x = end
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            f'<svg xmlns="http://www.w3.org/2000/svg" width="{SIZE}" height="{SIZE}" '
            f'viewBox="0 0 {SIZE} {SIZE}" shape-rendering="crispEdges">\n'
            + "\n".join(rects) + "\n</svg>\n")


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    here = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    pixels = draw()
    write(os.path.join(here, "zorvik.png"), png(pixels))
    write(os.path.join(here, "zorvik.ico"), ico(pixels))
    theme = os.path.join(here, "hicolor")
    for size in THEME_SIZES:
        write(os.path.join(theme, f"{size}x{size}", "apps", "zorvik.png"), png_rgba(resample(pixels, size)))
    write(os.path.join(theme, "scalable", "apps", "zorvik.svg"), svg(pixels).encode())
