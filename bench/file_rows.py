"""The rows of test and install. Each side is a whole process, timed by the stopwatch."""

import contextlib
import fcntl
import os
import shutil
import stat
import struct
import subprocess
import tempfile
from collections import namedtuple
from functools import partial
from pathlib import Path
from statistics import median

from measure import GIB, KIB, MIB, TIB, in_turns, ratio_row, require

IN_MEMORY = "/dev/shm"
ON_DISK = "/var/tmp"  # A tmpfs has no extent map.

SMALL_FILE = 4 * KIB
EXTENTS = 100
INSTALLED_MODE = stat.S_IFREG | 0o755

# Of a process so short that its first, cold run would be all that a round measured.
REPEATS = 20

# The kernel's count of resident pages is only approximate, so "no more" needs some room.
MEMORY_NOISE = 1.05

FS_IOC_FIEMAP = 0xC020660B
FIEMAP = struct.Struct("QQIIII")

Cost = namedtuple("Cost", "nanoseconds kibibytes")


def cost_of(bench, repeats, *command, cwd=None):
    done = subprocess.run([bench.program("stopwatch"), str(repeats), *command], cwd=cwd,
                          env=bench.build.environment(), capture_output=True, text=True)
    require(done.returncode == 0 and not done.stderr, f"{command[0]} went wrong:\n{done.stderr}")
    runs = [map(int, line.split()) for line in done.stdout.splitlines()]
    require(len(runs) == repeats, f"{command[0]} ran {len(runs)} times, not {repeats}")
    return Cost(*map(median, zip(*runs)))


def data_of(path):
    """The size of a file, and what it holds where it has no holes."""
    with open(path, "rb", buffering=0) as file:
        stretches, end, size = {}, 0, file.seek(0, os.SEEK_END)
        while end < size:
            start = file.seek(end, os.SEEK_DATA)
            end = file.seek(start, os.SEEK_HOLE)
            stretches[start] = os.pread(file.fileno(), end - start, start)
        return size, stretches


def has_extent_map(file):
    with contextlib.suppress(OSError):
        return bool(fcntl.ioctl(file, FS_IOC_FIEMAP, FIEMAP.pack(0, 1, 0, 0, 0, 0)))
    return False


def is_tmpfs(directory):
    return f" {os.path.realpath(directory)} tmpfs " in Path("/proc/mounts").read_text()


class Sources:
    """Files to install, in a directory of their own."""

    def __init__(self, bench, directory):
        self.bench, self.directory, self.data = bench, Path(directory), {}

    def add(self, size):
        self._write(size, [0], size)

    def add_sparse(self, size):
        """The extents are spread evenly, and the last one ends the file."""
        last, step = size - SMALL_FILE, size // EXTENTS // MIB * MIB
        self._write(size, [last - step * number for number in range(EXTENTS)], SMALL_FILE)

    def cost(self, program, repeats=1):
        """Of installing them all into an empty directory. The result is checked."""
        target = self.directory / "target"
        target.mkdir()
        cost = cost_of(self.bench, repeats, program, *self.data, target.name, cwd=self.directory)
        for name, data in self.data.items():
            copy = target / name
            require(copy.exists() and copy.stat().st_mode == INSTALLED_MODE
                    and data_of(copy) == data, f"{program} did not install {copy} properly")
        shutil.rmtree(target)
        return cost

    def time(self, program, repeats=1):
        return self.cost(program, repeats).nanoseconds

    def _write(self, size, offsets, length):
        path = self.directory / str(len(self.data))
        with open(path, "wb", buffering=0) as file:
            for offset in offsets:
                os.pwrite(file.fileno(), os.urandom(length), offset)
            os.fsync(file)
            # Without the map, every byte of every hole would be read.
            require(length == size or has_extent_map(file), f"{path} has no extent map")
        self.data[path.name] = data_of(path)


@contextlib.contextmanager
def plain_files(bench, count, size):
    require(is_tmpfs(IN_MEMORY), f"{IN_MEMORY} is not a tmpfs")
    with tempfile.TemporaryDirectory(dir=IN_MEMORY) as directory:
        sources = Sources(bench, directory)
        for _ in range(count):
            sources.add(size)
        yield sources


@contextlib.contextmanager
def sparse_file(bench, size):
    with tempfile.TemporaryDirectory(dir=ON_DISK) as directory:
        sources = Sources(bench, directory)
        sources.add_sparse(size)
        yield sources


def condition(bench):
    programs = bench.build.program("test"), bench.floor("test")
    for program in programs:
        require(subprocess.call([program, "-f", "/"]) == 1, f"{program} does not look at the file")

    def time(program):
        return cost_of(bench, REPEATS, program, "-f", "/etc/passwd").nanoseconds

    pairs = in_turns(bench.scaled(101), *(partial(time, program) for program in programs))
    return ratio_row("test -f FILE", 1.10, pairs)


def against_floor(bench, count, size, rounds, repeats=1):
    programs = bench.build.program("install"), bench.floor("install")
    with plain_files(bench, count, size) as sources:
        return in_turns(bench.scaled(rounds),
                        *(partial(sources.time, program, repeats) for program in programs))


def one_file(bench):
    pairs = against_floor(bench, 1, SMALL_FILE, rounds=101, repeats=REPEATS)
    return ratio_row("install: one 4 KiB file", 1.15, pairs)


def many_files(bench):
    count = bench.scaled(10_000)
    pairs = against_floor(bench, count, SMALL_FILE, rounds=21)
    return ratio_row(f"install: {count:,} such files", 2.0, pairs)


def growth_with_count(bench):
    install, most, few = bench.build.program("install"), bench.scaled(50_000), bench.scaled(5_000)
    with (plain_files(bench, most, SMALL_FILE) as large,
          plain_files(bench, few, SMALL_FILE) as small):
        pairs = in_turns(bench.scaled(9),
                         lambda: large.time(install) / most, lambda: small.time(install) / few)
    return ratio_row(f"install: time per file at {most:,}, against {few:,}", 1.2, pairs)


def large_file(bench):
    mebibytes = bench.scaled(256)
    pairs = against_floor(bench, 1, mebibytes * MIB, rounds=21)
    return ratio_row(f"install: {mebibytes} MiB", 1.15, pairs)


def growth_with_holes(bench):
    install = bench.build.program("install")
    with sparse_file(bench, TIB) as large, sparse_file(bench, GIB) as small:
        pairs = in_turns(bench.scaled(101),
                         partial(large.time, install), partial(small.time, install))
    return ratio_row(f"install: {EXTENTS} extents in 1 TiB, against 1 GiB", 1.2, pairs)


def growth_of_memory(bench):
    install, mebibytes = bench.build.program("install"), bench.scaled(256)
    with plain_files(bench, 1, mebibytes * MIB) as large, plain_files(bench, 1, MIB) as small:
        pairs = in_turns(bench.scaled(21), lambda: large.cost(install).kibibytes,
                         lambda: small.cost(install).kibibytes)
    return ratio_row(f"install: peak memory for {mebibytes} MiB, against 1 MiB", MEMORY_NOISE,
                     pairs, "{:.0f} KiB".format)


def rows(bench):
    for row in (condition, one_file, many_files, growth_with_count, large_file, growth_with_holes,
                growth_of_memory):
        yield row(bench)
