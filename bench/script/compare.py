#!/usr/bin/env python3
"""Times every benchmark script under our interpreter and under the stock one.

Prints, per script, the best wall time of each over a few runs and the ratio
ours/stock, then the geometric mean of the ratios. Outputs of the two must
agree, so a fast wrong answer never counts.

    compare.py VLUA [--stock lua5.1] [--runs 3] [SCRIPT ...]
"""
import argparse
import math
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def best_time(cmd, runs):
    best, out = None, None
    for _ in range(runs):
        start = time.perf_counter()
        proc = subprocess.run(cmd, capture_output=True, text=True, timeout=300)
        elapsed = time.perf_counter() - start
        if proc.returncode != 0:
            raise RuntimeError(f"{' '.join(cmd)} failed: {proc.stderr.strip()}")
        out = proc.stdout
        best = elapsed if best is None else min(best, elapsed)
    return best, out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("vlua")
    parser.add_argument("--stock", default="lua5.1")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("scripts", nargs="*")
    args = parser.parse_args()

    folder = os.path.join(HERE, "scripts")
    scripts = args.scripts or sorted(f for f in os.listdir(folder) if f.endswith(".lua"))
    ratios = []
    mismatches = 0
    print(f"{'script':<16}{'ours (s)':>10}{'stock (s)':>11}{'ratio':>8}")
    for name in scripts:
        path = os.path.join(folder, name)
        ours, ours_out = best_time([args.vlua, path], args.runs)
        stock, stock_out = best_time([args.stock, path], args.runs)
        ratio = ours / stock
        ratios.append(ratio)
        flag = "" if ours_out == stock_out else "  OUTPUT DIFFERS"
        mismatches += bool(flag)
        print(f"{name:<16}{ours:>10.3f}{stock:>11.3f}{ratio:>8.2f}{flag}")
    geo = math.exp(sum(math.log(r) for r in ratios) / len(ratios))
    print(f"geometric mean ours/stock: {geo:.2f} (goal: at most 1.00)")
    return 1 if mismatches else 0


if __name__ == "__main__":
    sys.exit(main())
