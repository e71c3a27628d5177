#!/usr/bin/env python3
"""zorvik-cli against the floor and the extractors a user would pick instead,
in one interleaved run on the same files (made by bench/make_archives.py).

Usage: peers.py [--rounds N] [--small N] [--pieces LIST] [--workloads LIST]
                [--before CLI] [--only NAMES] BUILD_DIR DATA_DIR RESULTS_JSON

For every round and every workload (a, b, c) each program extracts the whole
archive once into a fresh folder (warm cache: the archives stay in memory; the
previous output is deleted and `sync` run before the clock starts). The order
of the programs turns by one place every round, so no program always runs
after the same other one. Wall time is taken here around the whole program;
user and system time and peak memory ("Maximum resident set size") are
/usr/bin/time's for the finished program.

  zorvik-j1, zorvik-j2   zorvik-cli extract -j 1 / -j 2, when it takes -j;
  zorvik                 else zorvik-cli extract (serial)
  bsdtar, unzip, 7z      bsdtar -xf, unzip -q, 7z x on the ZIP of the same files
  floor                  bench/floor: writing the same files from memory, and
                         inflating the same streams in memory (its own times)
  floor-stream           bench/floor --stream: the two entry by entry, each
                         output written while it is in the cache
  before-j1, before-j2   with --before: another zorvik-cli (an earlier build)
                         on the same files in the same rounds, for before and
                         after figures taken under the same load

Each round also times, on (a), `zorvik-cli list`, `list --json` and `cat` of
the archive (standard output to /dev/null), and `zorvik-cli --version` against
`/bin/true`, SMALL times each, interleaved, without /usr/bin/time (with
--before also that build's `list` and `list --json`).

In the first round every program's output tree is checked against
zorvik-cli's (untimed): the same names, sizes and contents.
"""
import argparse
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import time

WORKLOADS = ("a", "b", "c")


def spawn(argv):
    """Runs argv bare, output to /dev/null, for the short programs whose
    start-up is the figure: posix_spawn (vfork and exec) costs far less than
    subprocess's fork. Returns wall seconds and the exit status."""
    actions = [(os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDONLY, 0),
               (os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0),
               (os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0)]
    start = time.perf_counter()
    pid = os.posix_spawnp(argv[0], argv, os.environ, file_actions=actions)
    _, status = os.waitpid(pid, 0)
    return {"wall": time.perf_counter() - start, "exit": os.waitstatus_to_exitcode(status)}


def run(argv):
    """Runs argv to its end under /usr/bin/time: wall seconds (from here),
    user and system seconds and peak memory (KiB) as the kernel counted them
    for the finished program, and its exit status."""
    stats = "/dev/shm/zorvik-bench-time.txt" if os.path.isdir("/dev/shm") else "/tmp/zorvik-bench-time.txt"
    start = time.perf_counter()
    subprocess.run(["/usr/bin/time", "-o", stats, "-f", "%U %S %M %x"] + argv,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wall = time.perf_counter() - start
    with open(stats) as f:
        user, sys_, rss, status = f.read().split()[-4:]
    return {"wall": wall, "user": float(user), "sys": float(sys_), "rss_kb": int(rss), "exit": int(status)}


def fresh(folder):
    if os.path.lexists(folder):
        shutil.rmtree(folder)
    os.makedirs(folder)


def tree(folder):
    """name -> (size, digest) of every file below folder."""
    out = {}
    for root, dirs, files in os.walk(folder):
        for f in files:
            path = os.path.join(root, f)
            h = hashlib.blake2b(digest_size=16)
            with open(path, "rb") as fh:
                for chunk in iter(lambda: fh.read(1 << 20), b""):
                    h.update(chunk)
            out[os.path.relpath(path, folder)] = (os.path.getsize(path), h.hexdigest())
    return out


def fresh(folder):
    if os.path.lexists(folder):
        shutil.rmtree(folder)
    os.makedirs(folder)


def tree(folder):
    """name -> (size, digest) of every file below folder."""
    out = {}
    for root, _, files in os.walk(folder):
        for f in files:
            path = os.path.join(root, f)
            h = hashlib.blake2b(digest_size=16)
            with open(path, "rb") as fh:
                for chunk in iter(lambda: fh.read(1 << 20), b""):
                    h.update(chunk)
            out[os.path.relpath(path, folder)] = (os.path.getsize(path), h.hexdigest())
    return out


class Programs:
    def __init__(self, build, data, pieces, before=None):
        self.cli = os.path.join(build, "cli", "zorvik-cli")
        self.before = before
        self.floor = os.path.join(build, "bench", "floor")
        self.data = data
        self.pieces = pieces
        for tool in ("bsdtar", "unzip", "7z", "/usr/bin/time"):
            if shutil.which(tool) is None:
                sys.exit(f"peers.py: {tool} is missing (scripts/deps.sh libarchive-tools unzip p7zip-full time)")
        for exe in (self.cli, self.floor) + ((before,) if before else ()):
            if not os.access(exe, os.X_OK):
                sys.exit(f"peers.py: no {exe}")
        helptext = subprocess.run([self.cli, "extract", "--help"], capture_output=True, text=True).stdout
        self.parallel = re.search(r"(?<![\w-])-j\b", helptext) is not None

    def extractors(self, x):
        """name -> argv(out folder) of every program that extracts archive x;
        zorvik-cli comes first."""
        lod = os.path.abspath(os.path.join(self.data, x + ".lod"))
        zf = os.path.abspath(os.path.join(self.data, x + ".zip"))
        progs = {}
        if self.parallel:
            for j in (1, 2):
                progs[f"zorvik-j{j}"] = lambda o, j=j: [self.cli, "extract", "-j", str(j), "-C", o, lod]
        else:
            progs["zorvik"] = lambda o: [self.cli, "extract", "-C", o, lod]
        if self.before:
            for j in (1, 2):
                progs[f"before-j{j}"] = lambda o, j=j: [self.before, "extract", "-j", str(j), "-C", o, lod]
        progs["bsdtar"] = lambda o: ["bsdtar", "-xf", zf, "-C", o]
        progs["unzip"] = lambda o: ["unzip", "-q", zf, "-d", o]
        progs["7z"] = lambda o: ["7z", "x", "-o" + o, zf]
        for piece in self.pieces:
            name = "floor" if len(self.pieces) == 1 else f"floor-{piece}"
            progs[name] = lambda o, piece=piece: [self.floor, "--piece", str(piece), lod, o]
        progs["floor-stream"] = lambda o: [self.floor, "--stream", "--piece", str(self.pieces[0]), lod, o]
        return progs


def timed_floor(argv):
    """The floor prints its own in-process times."""
    start = time.perf_counter()
    p = subprocess.run(argv, capture_output=True, text=True)
    wall = time.perf_counter() - start
    times = json.loads(p.stdout) if p.returncode == 0 else {}
    return {"wall": wall, "exit": p.returncode, **{k: v for k, v in times.items() if k not in ("files", "streams")}}


def save(results, path):
    with open(path + ".part", "w") as f:
        json.dump(results, f, indent=1)
    os.replace(path + ".part", path)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--small", type=int, default=10, help="runs per round of list, cat, --version, true")
    ap.add_argument("--pieces", default="262144", help="the floor's write piece sizes, bytes (0: whole file)")
    ap.add_argument("--workloads", default=",".join(WORKLOADS), help="which of a, b, c")
    ap.add_argument("--before", help="an earlier zorvik-cli to run beside this one")
    ap.add_argument("--only", help="run only these programs (names as above, comma-separated)")
    ap.add_argument("build")
    ap.add_argument("data")
    ap.add_argument("results")
    args = ap.parse_args()
    progs = Programs(args.build, args.data, [int(p) for p in args.pieces.split(",")], args.before)
    workloads = [x for x in args.workloads.split(",") if x in WORKLOADS]
    results = {"parallel": progs.parallel, "rounds": args.rounds, "runs": [], "small": [], "checks": [],
               "loadavg": [open("/proc/loadavg").read().split()[0]],
               "started": time.strftime("%Y-%m-%d %H:%M:%S UTC", time.gmtime())}
    print(f"zorvik-cli extract takes -j: {'yes' if progs.parallel else 'no'}", flush=True)

    out = os.path.join(args.data, "out-run")
    a = os.path.join(args.data, "a.lod")
    small = {
        "cat": ["cat", a],
        "list": [progs.cli, "list", a],
        "list-json": [progs.cli, "list", "--json", a],
        "version": [progs.cli, "--version"],
        "true": ["/bin/true"],
    }
    if args.before:
        small["list-before"] = [args.before, "list", a]
        small["list-json-before"] = [args.before, "list", "--json", a]
    for argv in small.values():  # warm-up: libraries and the archive in the cache
        spawn(argv)
    for rnd in range(args.rounds):
        t0 = time.perf_counter()
        for x in workloads:
            ex = [(n, a) for n, a in progs.extractors(x).items() if not args.only or n in args.only.split(",")]
            k = rnd % len(ex)
            reference = None
            for name, argv in ex[k:] + ex[:k]:
                fresh(out)
                os.sync()
                r = timed_floor(argv(out)) if name.startswith("floor") else run(argv(out))
                results["runs"].append({"round": rnd, "workload": x, "program": name, **r})
                save(results, args.results)  # a run cut short keeps what it measured
                if rnd == 0:  # zorvik-cli runs first in the first round
                    got = tree(out)
                    reference = got if reference is None else reference
                    diff = sorted(set(reference) ^ set(got)) + sorted(
                        k for k in reference if k in got and reference[k] != got[k])
                    results["checks"].append({"workload": x, "program": name, "files": len(got),
                                              "exit": r["exit"], "same": not diff, "differ": diff[:5]})
                    print(f"  check {x} {name:<12} {len(got):>6} files, exit {r['exit']}: "
                          + ("same tree as zorvik-cli" if not diff else f"DIFFERS: {diff[:3]}"), flush=True)
        shutil.rmtree(out)
        names = list(small)
        for i in range(args.small):
            k = (rnd + i) % len(names)
            for name in names[k:] + names[:k]:
                results["small"].append({"round": rnd, "program": name, **spawn(small[name])})
        results["loadavg"].append(open("/proc/loadavg").read().split()[0])
        print(f"  round {rnd + 1}/{args.rounds}: {time.perf_counter() - t0:.0f} s, "
              f"load {results['loadavg'][-1]}", flush=True)
    save(results, args.results)


if __name__ == "__main__":
    main()
