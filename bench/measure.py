"""What all measurements share: a row of the table, and the taking of turns."""

import re
from dataclasses import dataclass
from statistics import median

from support.build import Build, readelf

KIB, MIB, GIB, TIB = (1024 ** power for power in range(1, 5))


class BrokenMeasurement(Exception):
    """A figure would not mean what the table says it does."""


def require(condition, complaint):
    if not condition:
        raise BrokenMeasurement(complaint)


@dataclass(frozen=True)
class Bench:
    build: Build
    brief: bool

    def program(self, name):
        """One of the benchmark's own."""
        return self.build.directory / "bench" / name

    def floor(self, name):
        """The floor of one of our programs."""
        floor = self.program(f"floor_{name}")
        require(libraries_of(floor) == libraries_of(self.build.program(name)),
                f"{name} and its floor load different libraries")
        return floor

    def scaled(self, amount):
        """A size or a number of rounds, of which a brief run has a small part."""
        return max(amount // 100, 1) if self.brief else amount


@dataclass(frozen=True)
class Row:
    work: str
    figure: float
    target: float  # The most that the figure may be.
    style: str  # The format of these two.
    # What the figure is made of, where it is a ratio.
    ours: str = ""
    floor: str = ""


def libraries_of(program):
    dynamic = readelf(program, "--dynamic")
    return sorted(re.findall(r"\(NEEDED\).*\[(.*)\]", dynamic))


def in_turns(rounds, ours, floor):
    """A pair of results for each round, after a round to warm up. Neither side is always first."""
    pairs = [(ours(), floor()) if number % 2 else (floor(), ours())[::-1]
             for number in range(1 + rounds)]
    require(min(map(min, pairs)) > 0, "a measurement came out as nothing")
    return pairs[1:]


def as_duration(nanoseconds):
    return f"{nanoseconds / 1e3:.1f} us" if nanoseconds < 1e6 else f"{nanoseconds / 1e6:.1f} ms"


def ratio_row(work, target, pairs, shown=as_duration):
    """The median of the ratios: a noisy moment spoils one round, and mostly both its sides."""
    return Row(work, median(ours / floor for ours, floor in pairs), target, "{:.2f}",
               *(shown(median(side)) for side in zip(*pairs)))
