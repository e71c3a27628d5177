#!/usr/bin/env python3
"""Prints every ratio of the speed and memory goals from one run of
bench/run.sh, and marks each goal met or missed.

Usage: report.py BUILD_DIR   (reads peers.json, load.json and ui.txt there)

Every ratio is taken pair by pair: round by round, each program against the
other measured in the same round, and the median of those ratios is quoted
with their range (min-max). Times are medians of the rounds with their range.
"""
import json
import os
import re
import statistics
import sys

MiB = 1024.0
PEERS = ("bsdtar", "unzip", "7z")
INFLATERS = ("inflate_libdeflate", "inflate_isal", "inflate_zlib")


def med(v):
    v = list(v)
    return statistics.median(v) if v else float("nan")  # a program left out of the run


def span(v):
    v = list(v)
    return f"{med(v):.2f} ({min(v):.2f}-{max(v):.2f})" if v else "-"


class Verdicts:
    def __init__(self):
        self.rows = []

    def add(self, goal, what, value, limit, met):
        self.rows.append((goal, what, value, limit, "met" if met else "MISSED"))

    def print(self):
        print("\nGoals (ratios: median of the round-by-round ratios, range in brackets):")
        for goal, what, value, limit, verdict in self.rows:
            print(f"  {goal:<3} {what:<52} {value:<24} {limit:<10} {verdict}")


def per_round(runs, workload, program, key="wall"):
    return {r["round"]: r[key] for r in runs
            if r["workload"] == workload and r["program"] == program and key in r}


def floor_rounds(runs, workload, cpu=False):
    """Round -> (the floor's seconds, how it was reached): the lesser of
    writing from memory plus the fastest inflater, and the two entry by entry
    (floor-stream). With cpu, processor seconds instead of wall seconds."""
    sfx = "_cpu" if cpu else ""
    held, streamed = {}, {}
    for r in runs:
        if r["workload"] != workload:
            continue
        if r["program"].startswith("floor") and "write" + sfx in r:  # every piece size tried
            infl = [(r[k + sfx], k.split("_")[1]) for k in INFLATERS if k + sfx in r]
            best = min(infl) if infl else (0.0, "")
            this = (r["write" + sfx] + best[0], "write" + (" + " + best[1] if best[1] else ""))
            held[r["round"]] = min(held.get(r["round"], this), this)
        elif r["program"] == "floor-stream" and "stream" + sfx in r:
            streamed[r["round"]] = (r["stream" + sfx], "streamed")
    out = {}
    for k in set(held) | set(streamed):
        out[k] = min(v for v in (held.get(k), streamed.get(k)) if v is not None)
    return out


def cpu_rounds(runs, workload, program):
    return {r["round"]: r["user"] + r["sys"] for r in runs
            if r["workload"] == workload and r["program"] == program and "user" in r}


def ratios(num, den):
    return [num[k] / den[k] for k in num if k in den and den[k] > 0]


def whole_programs(peers, v):
    runs = peers["runs"]
    parallel = peers["parallel"]
    serial = "zorvik-j1" if parallel else "zorvik"
    default = "zorvik-j2" if parallel else "zorvik"  # -j defaults to the cores: 2 here
    programs = sorted({r["program"] for r in runs}, key=lambda p: (not p.startswith("zorvik"), p))
    ran = [x for x in ("a", "b", "c") if per_round(runs, x, serial)]

    print(f"Whole programs, {peers['rounds']} interleaved rounds from {peers['started']}; "
          f"load average {', '.join(peers['loadavg'])}")
    print("zorvik-cli extract takes -j: " + ("yes" if parallel else "no (serial only)"))
    for c in peers.get("checks", []):
        if not c["same"] or c["exit"] != 0:
            print(f"  CHECK FAILED: {c['program']} on ({c['workload']}): exit {c['exit']}, differs {c['differ']}")
    checked = peers.get("checks", [])
    if checked:
        same = all(c["same"] and c["exit"] == 0 for c in checked)
        print(f"Output trees checked in round 1: {len(checked)} runs, "
              + ("every one the same as zorvik-cli's" if same else "SOME DIFFER (above)"))

    print("\nMedian wall seconds (min-max) and peak memory (largest of the rounds):")
    for x in ran:
        print(f"  ({x})")
        for p in programs:
            t = list(per_round(runs, x, p).values())
            if not t:
                continue
            if p.startswith("floor"):
                fields = ("write", "stream") + INFLATERS
                fields = [f + sfx for f in fields for sfx in ("", "_cpu")]
                parts = []
                for k in fields:
                    vals = [r[k] for r in runs if r["workload"] == x and r["program"] == p and k in r]
                    if vals:
                        parts.append(f"{k.replace('inflate_', '').replace('_cpu', ' processor')} {span(vals)} s")
                print(f"    {p:<13} " + "; ".join(parts))
                continue
            rss = max(per_round(runs, x, p, "rss_kb").values()) / MiB
            exits = sorted({r["exit"] for r in runs if r["workload"] == x and r["program"] == p})
            cpu = list(cpu_rounds(runs, x, p).values())
            print(f"    {p:<13} {span(t):<22} s  {rss:7.1f} MiB   exit {','.join(map(str, exits))}"
                  f"   processor {span(cpu)} s")

    print("\nAgainst the peers and the floor (ratios pair by pair):")
    print("  (the floor: per round the lesser of writing from memory plus the fastest inflater,\n"
          "  and the two entry by entry)")
    print(f"  {'':<4} {'zorvik/floor':<20} {'zorvik/bsdtar':<20} {'zorvik/7z':<20} {'zorvik/unzip':<20} "
          f"{'zorvik peak':>11} {'bsdtar peak':>11}")
    limits3 = {"a": 1.15, "b": 1.1, "c": 1.15}
    for x in ran:
        s = per_round(runs, x, serial)
        d = per_round(runs, x, default)
        fl = floor_rounds(runs, x)
        floor = {k: t for k, (t, _) in fl.items()}
        peer = {p: per_round(runs, x, p) for p in PEERS}
        # The fastest tool: the peer with the least median time on this workload.
        quickest = min([p for p in PEERS if peer[p]] or PEERS, key=lambda p: med(peer[p].values()))
        cols = [span(ratios(s, floor))] + [span(ratios(d, peer[p])) for p in ("bsdtar", "7z", "unzip")]
        zpeak = max(per_round(runs, x, default, "rss_kb").values(), default=0) / MiB
        bpeak = max(per_round(runs, x, "bsdtar", "rss_kb").values(), default=0) / MiB
        print(f"  ({x})  " + "".join(f"{c:<20} " for c in cols) + f"{zpeak:8.1f} MiB {bpeak:7.1f} MiB")

        g1 = ratios(d, peer[quickest])
        v.add("1", f"({x}) zorvik / the fastest peer, {quickest}", span(g1), "<= 0.70", med(g1) <= 0.70)
        g3 = ratios(s, floor)
        how = sorted({n for _, n in fl.values()})
        v.add("3", f"({x}) serial / floor ({', '.join(how)})", span(g3), f"<= {limits3[x]:.2f}",
              med(g3) <= limits3[x])

    print("\nThe same in processor time (user + system), which the other engineers' builds disturb less:")
    print(f"  {'':<4} {'zorvik/floor':<20} {'zorvik/bsdtar':<20} {'zorvik/7z':<20} {'zorvik/unzip':<20}")
    for x in ran:
        s = cpu_rounds(runs, x, serial)
        d = cpu_rounds(runs, x, default)
        floor = {k: t for k, (t, _) in floor_rounds(runs, x, cpu=True).items()}
        cols = [span(ratios(s, floor))] + [span(ratios(d, cpu_rounds(runs, x, p))) for p in ("bsdtar", "7z", "unzip")]
        print(f"  ({x})  " + "".join(f"{c:<20} " for c in cols))
    if parallel:
        print("  (against the peers: -j 2's processor time, which two threads share)")

    for x in [w for w in ran if w != "a"]:
        if parallel:
            g2 = ratios(per_round(runs, x, "zorvik-j2"), per_round(runs, x, "zorvik-j1"))
            v.add("2", f"({x}) -j 2 / -j 1", span(g2), "<= 0.65", med(g2) <= 0.65)
        else:
            v.add("2", f"({x}) -j 2 / -j 1", "no -j", "<= 0.65", False)
    if parallel and any(c["program"] == "zorvik-j2" for c in checked):
        same = all(c["same"] for c in checked if c["program"] == "zorvik-j2")
        v.add("2", "-j 2 writes the same trees as -j 1", "yes" if same else "no", "same", same)

    for x in ran:
        for p, limit in ((serial, 12), (default, 12 if default == serial else 24)):
            peaks = per_round(runs, x, p, "rss_kb").values()
            if peaks:
                peak = max(peaks) / MiB
                v.add("4", f"({x}) peak memory, {p}", f"{peak:.1f} MiB", f"<= {limit} MiB", peak <= limit)
            if p == default:
                break


def small_programs(peers, v):
    small = peers["small"]
    by = {}
    for s in small:
        by.setdefault(s["program"], {}).setdefault(s["round"], []).append(s["wall"])
    rounds = {p: {k: med(t) for k, t in rs.items()} for p, rs in by.items()}
    print("\nShort programs (median ms of each round's runs; median of rounds, min-max):")
    for p in ("cat", "list", "list-json", "list-before", "list-json-before", "true", "version"):
        if p in rounds:
            t = [x * 1000 for x in rounds[p].values()]
            print(f"  {p:<10} {span(t)} ms")
    for p, limit, what in (("list", 3, "list (a) / cat"), ("list-json", 4, "list --json (a) / cat")):
        r = ratios(rounds[p], rounds["cat"])
        v.add("5", what, span(r), f"<= {limit:.2f}", med(r) <= limit)
    startup = ratios(rounds["version"], rounds["true"])
    return startup


def load(build, v):
    path = os.path.join(build, "load.json")
    if not os.path.exists(path):
        v.add("5", "Load/a / ReadCatalog/a", "not run", "<= 2.50", False)
        return
    with open(path) as f:
        runs = json.load(f)["benchmarks"]
    t = {}
    for b in runs:
        if b.get("run_type") == "iteration":
            t.setdefault(b["run_name"].split("/iterations")[0], []).append(b["real_time"])
    print("\nIn-process loading of (a) (ms; median of the repetitions, min-max):")
    for k in sorted(t):
        print(f"  {k:<16} {span(t[k])}")
    read = med(t["ReadCatalog/a"])
    for k in ("Load/a", "LoadFresh/a"):
        if k in t:
            lo, hi = min(t[k]) / max(t["ReadCatalog/a"]), max(t[k]) / min(t["ReadCatalog/a"])
            r = med(t[k]) / read
            v.add("5", f"{k} / ReadCatalog/a", f"{r:.2f} ({lo:.2f}-{hi:.2f})", "<= 2.50", r <= 2.5)


def window(build, v):
    path = os.path.join(build, "ui.txt")
    text = open(path).read() if os.path.exists(path) else ""
    fill = re.search(r"^open, list filled\s+([\d.]+) ms\s+\(([\d.]+)-([\d.]+)", text, re.M)
    ratio = re.search(r"^window / zorvik-cli\s+([\d.]+)\s+\(([\d.]+)-([\d.]+)", text, re.M)
    if text:
        print("\nThe window (bench/ui_bench on (a)):")
        print("".join("  " + line + "\n" for line in text.strip().splitlines()))
    if fill:
        ms = float(fill.group(1))
        v.add("6", "window: filling 65535 rows", f"{ms:.1f} ms ({fill.group(2)}-{fill.group(3)})", "< 100 ms",
              ms < 100)
    else:
        v.add("6", "window: filling 65535 rows", "not run", "< 100 ms", False)
    if ratio:
        r = float(ratio.group(1))
        v.add("6", "window Save all / serial zorvik-cli extract", f"{r:.2f} ({ratio.group(2)}-{ratio.group(3)})",
              "<= 1.10", r <= 1.1)
    else:
        v.add("6", "window Save all / serial zorvik-cli extract", "not run", "<= 1.10", False)


def issue15(peers, v):
    """The goals of the second round of speed work, and, when the run had an
    earlier build beside this one (peers.py --before), this build against it."""
    runs = peers["runs"]
    ran = [x for x in ("a", "b", "c") if per_round(runs, x, "zorvik-j1")]
    if not peers["parallel"] or not ran:
        return
    for x in ran:
        s, d = per_round(runs, x, "zorvik-j1"), per_round(runs, x, "zorvik-j2")
        peer = {p: per_round(runs, x, p) for p in PEERS}
        quickest = min([p for p in PEERS if peer[p]] or PEERS, key=lambda p: med(peer[p].values()))
        floor = {k: t for k, (t, _) in floor_rounds(runs, x).items()}
        limit = 1.2 if x == "a" else 1.15
        g = ratios(s, floor)
        v.add("15", f"({x}) serial / floor", span(g), f"<= {limit:.2f}", med(g) <= limit)
        if x != "a":
            g = ratios(s, peer[quickest])
            v.add("15", f"({x}) serial / the fastest peer, {quickest}", span(g), "<= 0.50", med(g) <= 0.5)
        limit = 0.6 if x == "a" else 0.3
        g = ratios(d, peer[quickest])
        v.add("15", f"({x}) -j 2 / the fastest peer, {quickest}", span(g), f"<= {limit:.2f}", med(g) <= limit)
        for p in ("zorvik-j1", "zorvik-j2"):
            peaks = per_round(runs, x, p, "rss_kb").values()
            if not peaks:
                continue
            workers = 1 if p == "zorvik-j1" else 2
            peak = max(peaks) / MiB
            v.add("15", f"({x}) peak memory, {p}", f"{peak:.1f} MiB", f"<= {12 * workers} MiB", peak <= 12 * workers)
    small = {}
    for r in peers["small"]:
        small.setdefault(r["program"], {}).setdefault(r["round"], []).append(r["wall"])
    rounds = {p: {k: med(t) for k, t in rs.items()} for p, rs in small.items()}
    for p, limit, what in (("list", 3, "list (a) / cat"), ("list-json", 3.5, "list --json (a) / cat")):
        if p in rounds and "cat" in rounds:
            r = ratios(rounds[p], rounds["cat"])
            v.add("15", what, span(r), f"<= {limit:.2f}", med(r) <= limit)
    if not any(r["program"].startswith("before-") for r in runs):
        return
    print("\nThis build against the earlier one (--before), pair by pair, wall (processor):")
    for x in ran:
        for now, then in (("zorvik-j1", "before-j1"), ("zorvik-j2", "before-j2")):
            w = ratios(per_round(runs, x, now), per_round(runs, x, then))
            c = ratios(cpu_rounds(runs, x, now), cpu_rounds(runs, x, then))
            print(f"  ({x}) {now} / {then}: {span(w)} ({span(c)})")
    for now, then in (("list", "list-before"), ("list-json", "list-json-before")):
        if now in rounds and then in rounds:
            print(f"  {now} / {then}: {span(ratios(rounds[now], rounds[then]))}")
        if then in rounds and "cat" in rounds:
            print(f"  {then} / cat: {span(ratios(rounds[then], rounds['cat']))}")
    for x in ran:
        fl = {k: t for k, (t, _) in floor_rounds(runs, x).items()}
        print(f"  ({x}) before-j1 / floor: {span(ratios(per_round(runs, x, 'before-j1'), fl))}")


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build-bench"
    v = Verdicts()
    with open(os.path.join(build, "peers.json")) as f:
        peers = json.load(f)
    whole_programs(peers, v)
    startup = small_programs(peers, v)
    load(build, v)
    window(build, v)
    v.add("7", "zorvik-cli --version / /bin/true", span(startup), "<= 2.00", med(startup) <= 2)
    issue15(peers, v)
    v.rows.sort(key=lambda r: (len(r[0]), r[0]))
    v.print()


if __name__ == "__main__":
    main()
