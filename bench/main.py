"""The part of scripts/bench that follows the build: it takes the measurements and prints them."""

import os
import platform
import re
import signal
import sys
from pathlib import Path

import file_rows
import init_rows
from measure import Bench, BrokenMeasurement
from support.build import Build

LINE = "| {:<51} | {:>9} | {:>9} | {:>7} | {:>7} | {:<7} |"
HEADINGS = ("work", "ours", "floor", "result", "at most", "verdict")


def kind_of_machine():
    model = re.search(r"(?m)^(?:model name|cpu)\s*: (.*)", Path("/proc/cpuinfo").read_text())
    kernel = platform.release().partition("-")[0]
    return (f"{model[1] if model else 'Unknown processor'}, {platform.machine()}, "
            f"{os.cpu_count()} processors, Linux {kernel}; load {os.getloadavg()[0]:.1f}")


def verdict(bench, row):
    if bench.brief:
        return "none"
    return "met" if row.figure <= row.target else "MISSED"


def print_table(bench):
    """Each row as soon as it is known."""
    headings = LINE.format(*HEADINGS)
    print(kind_of_machine(), "", headings, re.sub(r"[^|]", "-", headings), sep="\n")
    for source in (file_rows, init_rows):
        for row in source.rows(bench):
            print(LINE.format(row.work, row.ours, row.floor, row.style.format(row.figure),
                              row.style.format(row.target), verdict(bench, row)), flush=True)


def main(option=None):
    # An exception, unlike sudden death, takes the machine down and removes the files.
    for number in (signal.SIGHUP, signal.SIGINT, signal.SIGTERM):
        signal.signal(number, lambda received, _: sys.exit(128 + received))
    try:
        print_table(Bench(Build(Path("build/release").resolve()), brief=option == "--brief"))
    except (BrokenMeasurement, TimeoutError) as failure:
        sys.exit(f"scripts/bench: {failure}")


if __name__ == "__main__":
    main(*sys.argv[1:])
