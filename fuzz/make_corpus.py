#!/usr/bin/env python3
"""Writes the small seed corpora for the fuzz targets.

Usage: fuzz/make_corpus.py OUTDIR   (makes OUTDIR/archive, OUTDIR/inflate and OUTDIR/pcx)
Every seed is built here from code; none comes from elsewhere.
"""
import os
import struct
import sys
import zlib


def lod(records, count=None):
    """records: (name field, data[, stored position or None, size or None])."""
    records = [tuple(r) + (None,) * (4 - len(r)) for r in records]
    head = bytearray(288)
    head[0:4] = b"LOD\0"
    head[4:8] = b"MMVI"
    struct.pack_into("<H", head, 284, len(records) if count is None else count)
    cat = bytearray()
    at = 32 * len(records)
    for name, data, pos, size in records:
        field = (name[:16]).ljust(16, b"\0")
        cat += field + struct.pack("<II", at if pos is None else pos,
                                   len(data) if size is None else size) + b"\0" * 8
        at += len(data)
    return bytes(head + cat + b"".join(r[1] for r in records))


def packed(content, level=6):
    return b"H" * 48 + zlib.compress(content, level)


def pcx(width, height, planes, scan, bytes_per_line=None, palette=True):
    """A PCX file: header, the run-length encoding of scan (every line's
    planes one after another), and for one plane a 256-colour palette."""
    line = bytes_per_line or width
    head = bytearray(128)
    head[0:4] = bytes([0x0A, 5, 1, 8])
    struct.pack_into("<HHHH", head, 4, 0, 0, width - 1, height - 1)
    head[65] = planes
    struct.pack_into("<H", head, 66, line)
    body = bytearray()
    i = 0
    while i < len(scan):
        n = 1
        while i + n < len(scan) and scan[i + n] == scan[i] and n < 63:
            n += 1
        if n > 1 or scan[i] >= 0xC0:
            body.append(0xC0 | n)
        body.append(scan[i])
        i += n
    tail = b"\x0c" + bytes(range(256)) * 3 if planes == 1 and palette else b""
    return bytes(head + body) + tail


def main():
    out = sys.argv[1]
    text = b"The quick brown fox jumps over the lazy dog. " * 20
    archives = {
        "empty": lod([]),
        "not_lod": b"PK\3\4" + b"\0" * 300,
        "short": b"LOD\0" + b"\0" * 100,
        "raw": lod([(b"a.txt", b"hello"), (b"b.bin", bytes(range(256)))]),
        "packed": lod([(b"p.txt", packed(text)), (b"r.txt", b"raw" * 30)]),
        "stored_block": lod([(b"s.bin", packed(bytes(range(200)), 0))]),
        "cut_stream": lod([(b"cut", packed(text)[:-20])]),
        "bad_adler": lod([(b"adl", packed(text)[:-1] + b"\x00")]),
        "empty_stream": lod([(b"nil", packed(b""))]),
        "long_name": lod([(b"N" * 16, b"x" * 64)]),
        "refused": lod([(b"..", b"x" * 60), (b"a/b", b"y" * 60), (b"c:d", b"z" * 60)]),
        "cyrillic": lod([("Привет.txt".encode("cp1251"), b"data" * 20)]),
        "huge_size": lod([(b"big", b"x" * 60, None, 0xFFFFFFFF)]),
        "far_position": lod([(b"far", b"x" * 60, 0xFFFFFF00, None)]),
        "count_too_big": lod([(b"one", b"x" * 60)], count=50),
        "other_header": lod([(b"da", b"H" * 48 + zlib.compressobj(9, zlib.DEFLATED, 15).compress(text))]),
    }
    streams = {
        "text": zlib.compress(text, 6),
        "stored": zlib.compress(bytes(range(256)) * 4, 0),
        "best": zlib.compress(text * 10, 9),
        "fast": zlib.compress(bytes(range(256)) * 8, 1),
        "empty": zlib.compress(b""),
    }
    gradient = bytes((x * 7 + y * 3) & 0xFF for y in range(16) for x in range(16))
    pictures = {
        "eight": pcx(16, 16, 1, gradient),
        "eight_padded": pcx(15, 16, 1, gradient, bytes_per_line=16),
        "flat": pcx(64, 64, 1, bytes(64 * 64)),
        "rgb": pcx(16, 16, 3, gradient * 3),
        "rgb_runs": pcx(40, 8, 3, bytes([0xC0, 0xC1, 5]) * 320),
        "no_palette": pcx(4, 4, 1, bytes(16), palette=False),
        "cut": pcx(16, 16, 3, gradient * 3)[:300],
    }
    for sub in ("archive", "inflate", "pcx"):
        os.makedirs(os.path.join(out, sub), exist_ok=True)
    for name, data in archives.items():
        with open(os.path.join(out, "archive", name + ".lod"), "wb") as f:
            f.write(data)
    for name, data in pictures.items():
        with open(os.path.join(out, "pcx", name + ".pcx"), "wb") as f:
            f.write(data)
    for name, data in streams.items():
        raw = data[2:-4]  # the deflate data; the target frames it again
        with open(os.path.join(out, "inflate", name + ".plain"), "wb") as f:
            f.write(b"\0" + data[2:])  # framed as it is, trailer included
        with open(os.path.join(out, "inflate", name + ".fixed"), "wb") as f:
            f.write(b"\1" + raw)  # the target adds the right Adler-32
    # Plain data the target deflates itself (dynamic blocks at most levels)
    # and then damages in its fragile fields; the byte after the mode picks
    # level, strategy and memory level.
    varied = b"".join(b"entry %d of the table\n" % (i * 7919 % 1000) for i in range(400))
    for i, plain in enumerate([text, varied, bytes(range(256)) * 8 + varied, varied[:300]]):
        for choice in (6, 9 + 10 * 1, 1 + 10 * 2, 6 + 10 * 3, 6 + 10 * 4):
            with open(os.path.join(out, "inflate", "damaged%d_%d" % (i, choice)), "wb") as f:
                f.write(b"\2" + bytes([choice]) + plain)


if __name__ == "__main__":
    main()
