#!/usr/bin/env python3
"""Writes a LOD archive of two entries, for the scripts that try an installed
package: readme.txt ("hello from the package test") and карта.bin (code page
1251 in the archive). Layout: "LOD\\0", the count at 284, 32-byte records
from 288 (name, position - 288, size), then the data. write() makes an
archive of any entries, for tests that need others.

    python3 tests/support/two_entry_lod.py OUT
"""
import struct
import sys

ENTRIES = [(b"readme.txt", b"hello from the package test\n"),
           ("карта.bin".encode("cp1251"), b"map")]


def write(path, entries):
    """Writes the archive of `entries`, (name in code page 1251, bytes) pairs."""
    head = bytearray(288)
    head[0:4] = b"LOD\0"
    struct.pack_into("<H", head, 284, len(entries))
    records, data, at = b"", b"", 32 * len(entries)
    for name, body in entries:
        records += name.ljust(16, b"\0") + struct.pack("<II", at, len(body)) + bytes(8)
        data += body
        at += len(body)
    # Zeros at the end: an unpacking read looks at the two bytes 48 into every entry.
    with open(path, "wb") as f:
        f.write(bytes(head) + records + data + bytes(64))


if __name__ == "__main__":
    write(sys.argv[1], ENTRIES)
