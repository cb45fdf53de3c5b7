#!/usr/bin/env python3
"""The ratios of a benchmark run as a short table.

Every benchmark reports its figures as counters named vs_<limit>: its time over the time of a
bare limit measured in the same run (1.0 = as fast as the limit, 2.0 = it takes twice as
long, below 1.0 = faster than a reference it is compared with), the median of per-round
ratios, with vs_<limit>_spread (half the interquartile range) beside it. A counter named
control is a bare client against another bare one in the same rounds: it must read
1.00 +/- 0.03, or the run is marked noisy. Counters named count_<what> are counted figures
(allocations, system calls) and go to a table of their own, and so do the counters named
over_<limit>_<unit>: the time a call adds to its limit's. This prints them, and with
--markdown FILE also writes them there with the machine they came from.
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


CONTROL_LIMIT = 0.03


def own_time(bench):
    """The time a benchmark reports itself (a counter such as beep_us or receipt_ms, not the
    baseline's bare_...), which says more than the harness's time when the work is timed in
    rounds or in a fresh process."""
    for key, value in sorted(bench.items()):
        if key.startswith("bare_") or key.startswith("count_") or key.startswith("over_"):
            continue
        for unit in ("ns", "us", "ms", "s"):
            if key.endswith("_" + unit) and isinstance(value, (int, float)):
                return "{:.3g} {}".format(value, unit)
    return None


def ratio_text(value, spread):
    text = "{:.2f}".format(value) if value >= 0.1 else "{:.3g}".format(value)
    return text if spread is None else "{} ± {:.2f}".format(text, spread)


def kept(results):
    for bench in results.get("benchmarks", []):
        if bench.get("run_type") == "aggregate" or bench.get("error_occurred"):
            continue
        # The family and its numeric arguments ("ReadPacket/1024"), not the harness's settings.
        parts = bench["name"].split("/")
        name = "/".join([parts[0]] + [p for p in parts[1:] if p.isdigit()])
        yield (name[3:] if name.startswith("BM_") else name), bench


def rows(results):
    for name, bench in kept(results):
        time = own_time(bench) or "{:.3g} {}".format(bench["real_time"], bench.get("time_unit", "ns"))
        for key in sorted(k for k in bench if k.startswith("vs_") and not k.endswith("_spread")):
            spread = bench.get(key + "_spread")
            yield name, key[3:].replace("_", " "), time, ratio_text(float(bench[key]), spread)
        if "control" in bench:
            yield (name + " control", "bare", "", ratio_text(float(bench["control"]), bench.get("control_spread")))


def counts(results):
    for name, bench in kept(results):
        for key in sorted(k for k in bench if k.startswith("count_")):
            yield name, key[6:].replace("_", " "), "{:.3g}".format(float(bench[key]))


def overs(results):
    for name, bench in kept(results):
        for key in sorted(k for k in bench if k.startswith("over_")):
            limit, unit = key[5:].rsplit("_", 1)
            yield name, limit.replace("_", " "), "{:.3g} {}".format(float(bench[key]), unit)


def noisy_controls(results):
    """The rows whose control is off 1.00 by more than the limit."""
    return [name for name, bench in kept(results)
            if "control" in bench and abs(float(bench["control"]) - 1.0) > CONTROL_LIMIT]


def text_table(table, head=("figure", "against", "time", "ratio")):
    lines = [head] + list(table)
    widths = [max(len(row[i]) for row in lines) for i in range(len(head))]
    out = []
    for i, row in enumerate(lines):
        out.append("  ".join(cell.ljust(widths[c]) if c < 2 else cell.rjust(widths[c]) for c, cell in enumerate(row)))
        if i == 0:
            out.append("  ".join("-" * w for w in widths))
    return "\n".join(out)


def markdown(table, counted, added, results):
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
        "Method: the figure and its baseline run in the same process against the same peer (one",
        "peer thread serves every connection of a loopback row), in interleaved rounds whose order",
        "rotates; the ratio is the median of the per-round ratios, with half the interquartile",
        "range as its spread. The Beep rows time `NativeFiscalPrinter::beep` and run in fresh",
        "processes: logging off (flag word 0), the default log (every flag bit, the rotating file",
        "in a temporary folder) and every flag bit on the null sink. Each loopback row carries a",
        "control, a second bare client against the first, which must read 1.00 ± 0.03. The",
        "system calls are counted with strace on the client thread, the allocations by a",
        "counting operator new of the benchmark program. The rows that need no fresh process run",
        "with the log at /dev/null, where no trace line is made at all.",
        "",
        "The byte framing's Beep stands against the bare client that does what the framing does",
        "for it (\"bare asking again\": the socket timeouts, the look for stale input, and the check",
        "of an answer equal to the one before, ENQ and ACK with the answer read again, kept for",
        "its correctness): at most 1.05 with logging off and 1.2 with the default log. The other",
        "bare clients show what each of those steps costs on its own.",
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
    noisy = noisy_controls(results)
    if noisy:
        lines += [
            "NOISY RUN: the control (a bare client against another bare one in the same rounds)",
            "is off 1.00 by more than {:.2f} in {}.".format(CONTROL_LIMIT, ", ".join(noisy)),
            "",
        ]
    lines += [
        "| Figure | Against | Time | Ratio (median ± spread) |",
        "|---|---|---:|---:|",
    ]
    for n, l, t, r in table:
        lines.append("| {} | {} | {} | {} |".format(n, l, t, r))
    if counted:
        lines += ["", "Counted per call:", "", "| Figure | What | Count |", "|---|---|---:|"]
        for n, w, c in counted:
            lines.append("| {} | {} | {} |".format(n, w, c))
    if added:
        lines += ["", "Time added per call:", "", "| Figure | Over | Time |", "|---|---|---:|"]
        for n, o, t in added:
            lines.append("| {} | {} | {} |".format(n, o, t))
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("json", help="the benchmark's JSON output")
    parser.add_argument("--markdown", help="also write the figures as a Markdown page here")
    args = parser.parse_args()
    with open(args.json, encoding="utf-8") as f:
        results = json.load(f)
    table = list(rows(results))
    counted = list(counts(results))
    added = list(overs(results))
    if not table:
        print("no ratios in {}".format(args.json), file=sys.stderr)
        return 1
    print(text_table(table))
    if counted:
        print()
        print(text_table(counted, ("figure", "counted", "per call")))
    if added:
        print()
        print(text_table(added, ("figure", "over", "time added")))
    for name in noisy_controls(results):
        print("NOISY: the control of {} is off 1.00 by more than {:.2f}".format(name, CONTROL_LIMIT))
    if args.markdown:
        with open(args.markdown, "w", encoding="utf-8") as f:
            f.write(markdown(table, counted, added, results))
        print("figures written to {}".format(args.markdown))
    return 0


if __name__ == "__main__":
    sys.exit(main())
