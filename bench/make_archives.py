#!/usr/bin/env python3
"""Makes the benchmark archives, in code, into OUTDIR (default build-bench/data).

  a.lod   65535 raw entries of 1 to 64 bytes
  b.lod   5000 packed entries of 50 to 200 KiB (inflated)
  c.lod   4 packed entries of 100 MiB each (inflated)
  h1.lod  hostile: 65535 records, no zero byte anywhere, 8 MiB of non-zero
          bytes after the catalog (every name runs on)
  h2.lod  hostile: 65535 records that each claim 4 GiB of data

and beside each of a, b and c a ZIP of the same files for the other
extractors (X.zip): the packed entries hold the very deflate streams of the
archive (its zlib streams without their 2-byte header and Adler-32), stored as
method 8 with the CRC-32 of the inflated data; raw entries are stored. So
every extractor inflates exactly the same bits.

The content is words drawn from a small vocabulary with some noise mixed in,
which packs about 2:1 at zlib level 6, like game resources. Deterministic
(fixed seed). Entries are made one at a time, so memory stays small.
"""
import os
import random
import struct
import sys
import zipfile
import zlib

rng = random.Random(20240601)
HEADER = 288      # the archive's header; positions count from its end
RECORD = 32       # one catalog record
PACK_HEADER = 48  # bytes before the zlib stream of a packed entry


class _Deflated:
    """Stands in for zipfile's compressor: hands over a deflate stream made
    beforehand, so that the ZIP holds the archive's own stream."""

    def __init__(self, raw):
        self.raw = raw

    def compress(self, data):
        return b""

    def flush(self):
        return self.raw


class Writer:
    """Writes one LOD archive and its ZIP twin, entry by entry."""

    def __init__(self, out, name, count):
        self.lod = open(os.path.join(out, name + ".lod"), "wb")
        self.zip = zipfile.ZipFile(os.path.join(out, name + ".zip"), "w", allowZip64=True)
        self.count = count
        self.catalog = bytearray()
        self.at = RECORD * count
        head = bytearray(HEADER)
        head[0:4] = b"LOD\0"
        head[4:8] = b"MMVI"
        struct.pack_into("<H", head, 284, count)
        self.lod.write(head)
        self.lod.write(b"\0" * (RECORD * count))  # the catalog, filled in at the end

    def add(self, name, data, pack):
        stored = b"H" * PACK_HEADER + zlib.compress(data, 6) if pack else data
        self.catalog += name[:15].ljust(16, b"\0") + struct.pack("<II", self.at, len(stored)) + b"\0" * 8
        self.at += len(stored)
        self.lod.write(stored)
        info = zipfile.ZipInfo(name.decode("ascii"), date_time=(2024, 6, 1, 0, 0, 0))
        info.external_attr = 0o644 << 16
        if pack:
            info.compress_type = zipfile.ZIP_DEFLATED
            with self.zip.open(info, "w") as w:
                w._compressor = _Deflated(stored[PACK_HEADER + 2:-4])
                w.write(data)
        else:
            info.compress_type = zipfile.ZIP_STORED
            self.zip.writestr(info, data)

    def close(self):
        assert len(self.catalog) == RECORD * self.count
        self.lod.write(b"\0" * 64)  # room after the last entry
        self.lod.seek(HEADER)
        self.lod.write(self.catalog)
        self.lod.close()
        self.zip.close()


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
    if size <= len(pool):
        at = rng.randrange(0, len(pool) - size + 1)
        return pool[at:at + size]
    reps = bytearray()
    while len(reps) < size:
        s = rng.randrange(0, len(pool) // 2)
        reps += pool[s:s + len(pool) // 2]
    return bytes(reps[:size])


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "build-bench/data"
    os.makedirs(out, exist_ok=True)
    pool = make_pool(24 << 20)

    w = Writer(out, "a", 65535)
    for i in range(65535):
        w.add(b"e%05d.dat" % i, rng.randbytes(rng.randint(1, 64)), pack=False)
    w.close()

    w = Writer(out, "b", 5000)
    for i in range(5000):
        w.add(b"b%04d.bmp" % i, content(pool, rng.randint(50 << 10, 200 << 10)), pack=True)
    w.close()

    w = Writer(out, "c", 4)
    for i in range(4):
        w.add(b"c%d.big" % i, content(pool, 100 << 20), pack=True)
    w.close()

    # Hostile catalogs, written directly.
    n = 65535
    with open(os.path.join(out, "h1.lod"), "wb") as f:
        head = bytearray(b"\x01" * HEADER)
        head[0:4] = b"LOD\0"
        struct.pack_into("<H", head, 284, n)
        f.write(head)
        f.write((b"N" * 16 + struct.pack("<II", 0x01010101, 0x01010101) + b"T" * 8) * n)
        f.write(b"Z" * (8 << 20))
    with open(os.path.join(out, "h2.lod"), "wb") as f:
        head = bytearray(HEADER)
        head[0:4] = b"LOD\0"
        struct.pack_into("<H", head, 284, n)
        f.write(head)
        for i in range(n):
            f.write((b"h%05d" % i).ljust(16, b"\0") + struct.pack("<II", RECORD * n, 0xFFFFFFFF) + b"\0" * 8)
        f.write(b"H" * 48 + b"\x78\x9c" + b"\0" * 64)
    # Written last: its presence says the set is complete.
    with open(os.path.join(out, "VERSION"), "w") as f:
        f.write("3\n")


if __name__ == "__main__":
    main()
