#!/usr/bin/env python3
"""The table at the end of ./sidecar bench.

Reads the figure lines the benchmarks appended to $SIDECAR_BENCH_OUT
(bench/README.md): figure, target, value, unit, better=lower|higher, tab
separated, one line per figure per run.  Prints per figure the target, the
median and range of the runs, the number of runs and a verdict from the
median: "met", "MISSED", or "-" where no target is given.  Lines that do not
follow the format are reported and left out.

  bench_table.py FILE                      print the table
  bench_table.py --from-gbench JSON FILE [NAME]
                                           append each benchmark of a Google
                                           Benchmark JSON report as a figure
                                           without target (its time per
                                           iteration), unless the binary
                                           writes figures of its own;
                                           NAME (the binary) prefixes them
"""
import json
import statistics
import sys


def parse(path):
    figures = {}  # figure -> dict(target, unit, better, values)
    bad = []
    order = []
    for n, raw in enumerate(open(path, encoding="utf-8", errors="replace"), 1):
        line = raw.rstrip("\n")
        if not line.strip() or line.startswith("#"):
            continue
        f = line.split("\t")
        try:
            if len(f) != 5 or not f[0] or not f[4].startswith("better="):
                raise ValueError("not 5 tab-separated fields")
            better = f[4][len("better="):]
            if better not in ("lower", "higher"):
                raise ValueError("better= must be lower or higher")
            target = None if f[1] in ("", "-") else float(f[1])
            value = float(f[2])
        except ValueError as e:
            bad.append("line %d: %s: %r" % (n, e, line))
            continue
        key = f[0]
        if key not in figures:
            figures[key] = {"target": target, "unit": f[3], "better": better, "values": []}
            order.append(key)
        figures[key]["values"].append(value)
    return order, figures, bad


def num(v):
    if v == 0 or 0.01 <= abs(v) < 1e6:
        return ("%.3f" % v).rstrip("0").rstrip(".")
    return "%.3g" % v


def from_gbench(report, out, prefix=""):
    try:
        data = json.load(open(report, encoding="utf-8"))
    except (OSError, ValueError):
        return
    with open(out, "a", encoding="utf-8") as f:
        for b in data.get("benchmarks", []):
            if b.get("run_type") == "aggregate" or "real_time" not in b:
                continue
            name = (prefix + ": " if prefix else "") + str(b.get("name", "?")).replace("\t", " ")
            f.write("%s\t-\t%.6g\t%s\tbetter=lower\n" % (name, b["real_time"], b.get("time_unit", "ns")))


def main():
    if len(sys.argv) in (4, 5) and sys.argv[1] == "--from-gbench":
        from_gbench(sys.argv[2], sys.argv[3], sys.argv[4] if len(sys.argv) == 5 else "")
        return
    if len(sys.argv) != 2:
        sys.exit("usage: bench_table.py FILE | --from-gbench JSON FILE")
    order, figures, bad = parse(sys.argv[1])
    rows = [("figure", "target", "measured (median [min..max], runs)", "verdict")]
    missed = 0
    for key in order:
        f = figures[key]
        vals = f["values"]
        med = statistics.median(vals)
        sign = "<=" if f["better"] == "lower" else ">="
        if f["target"] is None:
            target, verdict = "-", "-"
        else:
            target = "%s %s %s" % (sign, num(f["target"]), f["unit"])
            ok = med <= f["target"] if f["better"] == "lower" else med >= f["target"]
            verdict = "met" if ok else "MISSED"
            missed += not ok
        if len(vals) < 3:
            verdict += " (fewer than 3 runs)"
        measured = "%s %s [%s..%s], %d" % (num(med), f["unit"], num(min(vals)), num(max(vals)), len(vals))
        rows.append((key, target, measured, verdict))
    widths = [max(len(r[i]) for r in rows) for i in range(4)]
    print("Benchmark figures")
    for i, r in enumerate(rows):
        print("  ".join(c.ljust(widths[j]) for j, c in enumerate(r)).rstrip())
        if i == 0:
            print("  ".join("-" * w for w in widths))
    if len(rows) == 1:
        print("(no figures were written to the results file)")
    for b in bad:
        print("ignored: " + b)
    print("%d figures, %d missed their target" % (len(rows) - 1, missed))


if __name__ == "__main__":
    main()
