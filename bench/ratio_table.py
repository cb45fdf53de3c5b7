#!/usr/bin/env python3
"""The ratios of a benchmark run as a short table.

Every benchmark reports its figures as counters named vs_<limit>: its time over the time of a
bare limit measured in the same run (1.0 = as fast as the limit, 2.0 = it takes twice as
long, below 1.0 = faster than a reference it is compared with). This prints them, and with --markdown FILE also writes them there with the machine
they came from.
"""
import argparse
import json
import os
import platform
import subprocess
import sys
from datetime import datetime, timezone


def cpu_model():
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as info:
            for line in info:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown"


def cores():
    try:
        return subprocess.run(["nproc"], capture_output=True, text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return str(os.cpu_count())


def own_time(bench):
    """The time a benchmark reports itself (a counter such as round_trip_us or receipt_ms),
    which says more than the harness's time when the work is timed in slices or elsewhere."""
    for key, value in sorted(bench.items()):
        for unit in ("ns", "us", "ms", "s"):
            if key.endswith("_" + unit) and isinstance(value, (int, float)):
                return "{:.3g} {}".format(value, unit)
    return None


def rows(results):
    for bench in results.get("benchmarks", []):
        if bench.get("run_type") == "aggregate" or bench.get("error_occurred"):
            continue
        name = bench["name"].split("/")[0]
        name = name[3:] if name.startswith("BM_") else name
        time = own_time(bench) or "{:.3g} {}".format(bench["real_time"], bench.get("time_unit", "ns"))
        for key in sorted(k for k in bench if k.startswith("vs_")):
            ratio = float(bench[key])
            yield name, key[3:].replace("_", " "), time, ratio


def text_table(table):
    head = ("figure", "against", "time", "ratio")
    lines = [head] + [(n, l, t, "{:.3g}".format(r)) for n, l, t, r in table]
    widths = [max(len(row[i]) for row in lines) for i in range(len(head))]
    out = []
    for i, row in enumerate(lines):
        out.append("  ".join(cell.ljust(widths[c]) if c < 2 else cell.rjust(widths[c]) for c, cell in enumerate(row)))
        if i == 0:
            out.append("  ".join("-" * w for w in widths))
    return "\n".join(out)


def markdown(table, results):
    context = results.get("context", {})
    when = context.get("date") or datetime.now(timezone.utc).isoformat(timespec="seconds")
    lines = [
        "# Benchmark figures",
        "",
        "Each figure is a ratio against its limit, a bare baseline measured in the same run: our",
        "time over the limit's (1.0 as fast as the limit, 2.0 twice its time; below 1.0 faster",
        "than a reference such as iconv). Run `./scripts/bench` to measure on your machine,",
        "`./scripts/bench --record` to rewrite this page.",
        "",
        "Machine: {} ({} cores by nproc), {}, load average {} at the start.".format(
            cpu_model(), cores(), platform.platform(),
            ", ".join("{:.1f}".format(x) for x in context.get("load_avg", [])) or "unknown"),
        "Run: {}, Release build.".format(when),
        "",
    ]
    load = context.get("load_avg", [])
    if load and cores().isdigit() and load[0] >= int(cores()):
        lines += [
            "The machine was busy with other work during this run: ratios near 1 are within the",
            "noise, and each figure may move by some tens of percent from run to run.",
            "",
        ]
    lines += [
        "| Figure | Against | Time | Ratio |",
        "|---|---|---:|---:|",
    ]
    for n, l, t, r in table:
        lines.append("| {} | {} | {} | {:.3g} |".format(n, l, t, r))
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("json", help="the benchmark's JSON output")
    parser.add_argument("--markdown", help="also write the figures as a Markdown page here")
    args = parser.parse_args()
    with open(args.json, encoding="utf-8") as f:
        results = json.load(f)
    table = list(rows(results))
    if not table:
        print("no ratios in {}".format(args.json), file=sys.stderr)
        return 1
    print(text_table(table))
    if args.markdown:
        with open(args.markdown, "w", encoding="utf-8") as f:
            f.write(markdown(table, results))
        print("figures written to {}".format(args.markdown))
    return 0


if __name__ == "__main__":
    sys.exit(main())
