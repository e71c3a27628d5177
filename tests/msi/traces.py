#!/usr/bin/env python3
"""Compares two snapshots of a wine prefix taken around an install and an
uninstall, and prints every trace the installer left; exit status 1 if any.

    traces.py BEFORE AFTER

Each snapshot folder holds files.txt (the paths under drive_c, one a line),
hklm.reg and hkcu.reg (`reg export` of both hives, UTF-16). A trace is a
file or folder that was not there before, or a registry value under
Software that is new or changed. Not traces: the empty folder and keys that
Windows Installer keeps for its own bookkeeping (windows\\Installer, the
Installer keys), which exist on every Windows once anything was installed;
and the hardware keys outside Software that wine rewrites at every start.
"""
import os
import re
import sys

INSTALLER_KEY = re.compile(r"\\Installer(\\|$)", re.IGNORECASE)
SOFTWARE = ("HKEY_LOCAL_MACHINE\\SOFTWARE", "HKEY_CURRENT_USER\\SOFTWARE")


def files(folder):
    with open(os.path.join(folder, "files.txt"), encoding="utf-8") as f:
        return set(line.rstrip("\n") for line in f)


def hive(folder, name):
    """{key: {value line, …}} of the keys under Software."""
    with open(os.path.join(folder, name), encoding="utf-16") as f:
        text = f.read()
    keys, key = {}, None
    for line in text.splitlines():
        if line.startswith("[") and line.endswith("]"):
            key = line[1:-1]
            keys[key] = set() if key.upper().startswith(SOFTWARE) else None
        elif key is not None and keys[key] is not None and line:
            keys[key].add(line)
    return {k: v for k, v in keys.items() if v is not None}


def main(before, after):
    traces = []
    for path in sorted(files(after) - files(before)):
        if path.lower() == "./windows/installer":
            continue
        traces.append("file: " + path)
    for name in ("hklm.reg", "hkcu.reg"):
        old, new = hive(before, name), hive(after, name)
        for key in sorted(new):
            added = new[key] - old.get(key, set())
            if key not in old and not added and INSTALLER_KEY.search(key):
                continue
            if key not in old:
                traces.append("key: " + key)
            for value in sorted(added):
                traces.append("value: %s: %s" % (key, value))
    for trace in traces[:40]:
        print(trace)
    if len(traces) > 40:
        print("… and %d more" % (len(traces) - 40))
    return 1 if traces else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
