#!/usr/bin/env python3
"""Makes the benchmark archives, in code, into OUTDIR (default build-bench/data).

  a.lod   65535 tiny raw entries (1 to 64 bytes)
  b.lod   3000 entries of 2 to 200 KiB, 85 % of them packed, ~300 MiB inflated
  c.lod   3 packed entries of 100 MiB each inflated
  h1.lod  hostile: 65535 records, no zero byte anywhere, 8 MiB of non-zero
          bytes after the catalog (every name runs on)
  h2.lod  hostile: 65535 records that each claim 4 GiB of data

The content is words drawn from a small vocabulary with some noise mixed in,
which packs about 3:1, like typical game resources. Deterministic (fixed seed).
"""
import os
import random
import struct
import sys
import zlib

rng = random.Random(20240601)


def write_lod(path, entries, tail=b"\0" * 64):
    """entries: list of (name bytes, stored data bytes). Written streaming."""
    n = len(entries)
    head = bytearray(288)
    head[0:4] = b"LOD\0"
    head[4:8] = b"MMVI"
    struct.pack_into("<H", head, 284, n)
    cat = bytearray()
    at = 32 * n
    for name, data in entries:
        cat += name[:15].ljust(16, b"\0") + struct.pack("<II", at, len(data)) + b"\0" * 8
        at += len(data)
    with open(path, "wb") as f:
        f.write(head)
        f.write(cat)
        for _, data in entries:
            f.write(data)
        f.write(tail)  # room for the two bytes read at position + 48


def make_pool(size):
    words = [bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(2, 9)))
             for _ in range(2000)]
    text = b" ".join(rng.choices(words, k=size // 5))
    noise = rng.randbytes(size // 8)
    out = bytearray()
    i = j = 0
    while len(out) < size:
        out += text[i:i + 4096]
        out += noise[j:j + 600]
        i = (i + 4096) % (len(text) - 4096)
        j = (j + 600) % (len(noise) - 600)
    return bytes(out[:size])


def content(pool, size):
    at = rng.randrange(0, len(pool) - size) if size < len(pool) else 0
    if size <= len(pool):
        return pool[at:at + size]
    reps = bytearray()
    while len(reps) < size:
        s = rng.randrange(0, len(pool) // 2)
        reps += pool[s:s + len(pool) // 2]
    return bytes(reps[:size])


def packed(data):
    return b"H" * 48 + zlib.compress(data, 6)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "build-bench/data"
    os.makedirs(out, exist_ok=True)
    pool = make_pool(24 << 20)

    a = [(b"e%05d.dat" % i, rng.randbytes(rng.randint(1, 64))) for i in range(65535)]
    write_lod(os.path.join(out, "a.lod"), a)

    b = []
    for i in range(3000):
        size = rng.randint(2 << 10, 200 << 10)
        data = content(pool, size)
        if rng.random() < 0.85:
            b.append((b"b%04d.bmp" % i, packed(data)))
        else:
            b.append((b"b%04d.raw" % i, data))
    write_lod(os.path.join(out, "b.lod"), b)

    c = [(b"c%d.big" % i, packed(content(pool, 100 << 20))) for i in range(3)]
    write_lod(os.path.join(out, "c.lod"), c)

    # Hostile catalogs, written directly.
    n = 65535
    with open(os.path.join(out, "h1.lod"), "wb") as f:
        head = bytearray(b"\x01" * 288)
        head[0:4] = b"LOD\0"
        struct.pack_into("<H", head, 284, n)
        f.write(head)
        f.write((b"N" * 16 + struct.pack("<II", 0x01010101, 0x01010101) + b"T" * 8) * n)
        f.write(b"Z" * (8 << 20))
    with open(os.path.join(out, "h2.lod"), "wb") as f:
        head = bytearray(288)
        head[0:4] = b"LOD\0"
        struct.pack_into("<H", head, 284, n)
        f.write(head)
        for i in range(n):
            f.write((b"h%05d" % i).ljust(16, b"\0") + struct.pack("<II", 32 * n, 0xFFFFFFFF) + b"\0" * 8)
        f.write(b"H" * 48 + b"\x78\x9c" + b"\0" * 64)


if __name__ == "__main__":
    main()
