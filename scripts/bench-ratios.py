#!/usr/bin/env python3
"""Prints the medians of a Google Benchmark JSON report and, for every benchmark whose
label starts with "floor=NAME", its ratio to the median of NAME from the same run.

    build/release/bench/protocol_bench --benchmark_repetitions=10 \
        --benchmark_format=json > out.json && python3 scripts/bench-ratios.py out.json
"""
import json
import sys


def main():
    data = json.load(open(sys.argv[1]) if len(sys.argv) > 1 else sys.stdin)
    medians, labels, units, order = {}, {}, {}, []
    for b in data["benchmarks"]:
        run = b.get("run_name", b["name"])
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        if b.get("run_type") == "iteration" and any(
                x.get("run_type") == "aggregate" for x in data["benchmarks"]):
            continue
        medians[run] = b["real_time"]
        units[run] = b.get("time_unit", "ns")
        labels[run] = b.get("label", "")
        if run not in order:
            order.append(run)
    for run in order:
        label = labels[run]
        floor = None
        if label.startswith("floor="):
            floor, _, label = label[len("floor="):].partition(";")
            label = label.strip()
        line = f"{run:<40} {medians[run]:>12.1f} {units[run]}"
        if floor and floor in medians and medians[floor] > 0:
            line += f"  {medians[run] / medians[floor]:>7.2f}x {floor}"
        if label:
            line += f"  ({label})"
        print(line)


if __name__ == "__main__":
    main()
