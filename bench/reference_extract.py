#!/usr/bin/env python3
"""Reference extractor for comparison: struct + zlib, nothing else.

Usage: reference_extract.py [--raw] ARCHIVE DIR
Writes every entry of ARCHIVE into DIR, inflating packed entries unless --raw.
"""
import os
import struct
import sys
import zlib


def main():
    args = sys.argv[1:]
    unpack = "--raw" not in args
    archive, folder = [a for a in args if a != "--raw"]
    with open(archive, "rb") as f:
        if f.read(4) != b"LOD\0":
            sys.exit("not a LOD archive")
        f.seek(284)
        (count,) = struct.unpack("<H", f.read(2))
        f.seek(288)
        catalog = f.read(32 * count)
        for i in range(count):
            rec = catalog[32 * i:32 * i + 32]
            name = rec[:16].split(b"\0", 1)[0].decode("cp1251", "replace")
            pos, size = struct.unpack_from("<II", rec, 16)
            if name in ("", ".", "..") or any(c in name for c in "/\\:"):
                continue
            f.seek(pos + 288)
            data = f.read(size)
            if unpack and data[48:50] == b"\x78\x9c":
                data = zlib.decompress(data[48:])
            with open(os.path.join(folder, name), "wb") as out:
                out.write(data)


if __name__ == "__main__":
    main()
