#!/usr/bin/env python3
"""Turns bench/run.sh's raw results into the ratios of docs/PERFORMANCE.md.

Usage: report.py BENCH_JSON PROGRAMS_TSV DATA_DIR   (PROGRAMS_TSV "-": none)
"""
import csv
import json
import os
import statistics
import sys


def main():
    bench_json, programs_tsv, data = sys.argv[1:4]
    with open(bench_json) as f:
        runs = json.load(f)["benchmarks"]
    # Median real time of each benchmark over its repetitions, in ms.
    samples = {}
    for b in runs:
        if b.get("run_type") == "iteration":
            samples.setdefault(b["run_name"].split("/iterations")[0], []).append(b["real_time"])
    t = {k: statistics.median(v) for k, v in samples.items()}
    spread = {k: (min(v), max(v)) for k, v in samples.items()}

    def row(label, value, goal=None):
        print(f"  {label:<58} {value:>10}" + (f"   goal {goal}" if goal else ""))

    print("In-process (medians of repetitions, ms; min-max):")
    for k in sorted(t):
        row(k, f"{t[k]:.3f}")
        print(f"  {'':<58} {spread[k][0]:.3f}-{spread[k][1]:.3f}")

    print("\nRatios:")
    if "Load/a" in t:
        row("load (a) / one read of its catalog", f"{t['Load/a'] / t['ReadCatalog/a']:.2f}x", "<= 2.5x")
        row("load (a) into an empty catalog / one read", f"{t['LoadFresh/a'] / t['ReadCatalog/a']:.2f}x",
            "<= 2.5x")
    row("extract (a) / writing the same files", f"{t['Extract/a'] / t['WriteFloor/a']:.2f}x", "<= 1.15x")
    for x, goal in (("b", "1.2x"), ("c", "1.3x")):
        fastest = min(t[f"InflateIsal/{x}"], t[f"InflateLibdeflate/{x}"])
        floor = t[f"WriteFloor/{x}"] + fastest
        row(f"extract ({x}) / (writing + fastest inflate {floor:.0f} ms)", f"{t[f'Extract/{x}'] / floor:.2f}x",
            "<= " + goal)
    for x in ("b", "c"):
        row(f"inflate ({x}): zlib time / our inflater's time", f"{t[f'InflateZlib/{x}'] / t[f'InflateOurs/{x}']:.2f}x",
            ">= 2.5x")
        row(f"inflate ({x}): our inflater / ISA-L alone", f"{t[f'InflateOurs/{x}'] / t[f'InflateIsal/{x}']:.2f}x")

    if programs_tsv == "-":
        return
    with open(programs_tsv) as f:
        rows = list(csv.DictReader(f, delimiter="\t"))
    by = {}
    for r in rows:
        by.setdefault((r["program"], r["archive"]), []).append(r)
    print("\nWhole programs (median of rounds; peak memory = largest of rounds):")
    med = {}
    for (prog, arch), rs in sorted(by.items()):
        secs = statistics.median(float(r["seconds"]) for r in rs)
        rss = max(int(r["max_rss_kb"]) for r in rs) / 1024
        exits = sorted({r["exit"] for r in rs})
        med[(prog, arch)] = secs
        row(f"{prog} {arch}", f"{secs:.2f} s", None)
        print(f"  {'':<58} {rss:>8.1f} MiB peak, exit {','.join(exits)}")

    print("\nAgainst the Python reference (its time / ours):")
    for prog in ("zorvik-cli", "extract_all"):
        for arch, goal in (("a", "1.2x"), ("b", "2x"), ("c", "2x")):
            if (prog, arch) in med and ("python", arch) in med:
                row(f"{prog} {arch}", f"{med[('python', arch)] / med[(prog, arch)]:.2f}x", ">= " + goal)

    # Peak memory goal: largest packed entry + 16 MiB.
    print("\nPeak memory against the largest packed entry + 16 MiB:")
    for arch in ("a", "b", "c"):
        path = os.path.join(data, arch + ".lod")
        with open(path, "rb") as f:
            f.seek(284)
            n = int.from_bytes(f.read(2), "little")
            f.seek(288)
            cat = f.read(32 * n)
        largest = max(int.from_bytes(cat[32 * i + 20:32 * i + 24], "little") for i in range(n))
        bound = largest / 2**20 + 16
        for prog in ("zorvik-cli", "extract_all"):
            if (prog, arch) in by:
                rss = max(int(r["max_rss_kb"]) for r in by[(prog, arch)]) / 1024
                row(f"{prog} {arch}: peak vs bound {bound:.1f} MiB", f"{rss:.1f} MiB",
                    "met" if rss <= bound else "MISSED")


if __name__ == "__main__":
    main()
