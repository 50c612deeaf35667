"""The rows of init. It runs as process 1 of a throw-away machine, and its floor runs there too.

Both start the program `stamp`, which writes down when it began. The stamps are the measurement, and
their number shows that every process has really run.
"""

import contextlib
import fcntl
import os
import re
import shutil
import termios
import time
from array import array
from itertools import pairwise
from statistics import median

from init.system import SET_LEVEL, request
from measure import Row, in_turns, ratio_row, require
from support.machine import FIRST_FREE_DESCRIPTOR, Machine

REQUESTS_AT_ONCE = 100  # The FIFO has room for so many.

# Nothing is stamped in the first. Going to the second stops nothing, and starts what is measured.
QUIET_LEVEL, BUSY_LEVEL = "2", "3"

ENTRIES = 20
STARTS_BEFORE_REST = 10  # Of a respawn entry.
WAKE_UP_SECONDS = 5
MOST_KIBIBYTES = 300

# A re-read holds two tables at once. During these, the heap grows to have room for that.
FIRST_REREADS = 10


class Supervisor:
    """Our init in a machine, with a table of so many daemons and then the entries to measure."""

    def __init__(self, machine, stamps):
        self.machine, self._stamps = machine, stamps
        self._stamp_command = ("/sbin/stamp", str(stamps))
        self._daemons = 0

    def boot(self, daemons, entries):
        """Each of `entries` is an action, its colon and perhaps a "+"; it runs `stamp`."""
        self._daemons = daemons
        lines = [f"{QUIET_LEVEL}:initdefault:", "S:wait:/sbin/sulogin",
                 *daemons * [f"{QUIET_LEVEL}{BUSY_LEVEL}:respawn:/bin/sleep infinity"],
                 *(f"{BUSY_LEVEL}:{entry}{' '.join(self._stamp_command)}" for entry in entries)]
        self.machine.write("/etc/inittab", "".join(f"{n}:{line}\n" for n, line in enumerate(lines)))
        self.machine.boot(pass_fds=[self._stamps])
        self.machine.wait_for(self._fifo().exists, "the control FIFO")
        self._settle()

    def order(self, level):
        """Returns the time at which the request was sent, as soon as it has been."""
        record = request(SET_LEVEL, ord(level))
        with self._open_fifo() as fifo:
            sent = time.monotonic_ns()
            fifo.write(record)
        return sent

    def visit_busy_level(self, count):
        """The time of the request, and the times at which `count` processes began."""
        sent = self.order(BUSY_LEVEL)
        starts = self._take_stamps(count)
        self.order(QUIET_LEVEL)
        self._settle()
        return sent, starts

    def run_floor(self, count):
        """The times of `count` bare forks, and the times at which their processes began."""
        done = self.machine.run("/sbin/floor_init", str(count), *self._stamp_command,
                                pass_fds=[self._stamps])
        require(done.returncode == 0, f"the floor of init went wrong:\n{done.stderr}")
        return list(map(int, done.stdout.split())), self._take_stamps(count)

    def bare_start(self):
        forks, starts = self.run_floor(STARTS_BEFORE_REST)
        return median(start - fork for fork, start in zip(forks, starts, strict=True))

    def reread(self, times):
        message = "Re-reading inittab"
        earlier = self.machine.log.count(message)
        for done in range(1, times + 1):
            self.order("q")
            if done % REQUESTS_AT_ONCE == 0:
                self._settle()
        self.machine.wait_for_log(message, earlier + times)
        self._settle()

    def reexecute(self, times):
        for done in range(times):
            self.order("u")
            self.machine.wait_for_console("reloading", done + 1)
            self._settle()

    def number(self, file, name):
        """A figure out of one of the files that /proc has about process 1."""
        return int(re.search(rf"(?m)^{name}:\s*(\d+)", self._proc(file).read_text())[1])

    def kibibytes(self):
        return self.number("smaps_rollup", "Anonymous")

    def descriptors(self):
        return len(os.listdir(self._proc("fd")))

    def _proc(self, name):
        return self.machine.proc(f"1/{name}")

    def _fifo(self):
        return self.machine.path("/run/initctl")

    def _open_fifo(self):
        """For reading too, so that this cannot block."""
        return open(self._fifo(), "r+b", buffering=0)

    def _take_stamps(self, count):
        stamps = array("q")
        size = count * stamps.itemsize
        self.machine.wait_for(lambda: os.fstat(self._stamps).st_size >= size, f"{count} stamps")
        self._settle()
        stamps.frombytes(os.pread(self._stamps, 2 * size, 0))
        require(len(stamps) == count, f"more than {count} processes have run")
        os.ftruncate(self._stamps, 0)
        return stamps

    def _is_at_rest(self):
        with self._open_fifo() as fifo:
            unread = any(fcntl.ioctl(fifo, termios.FIONREAD, bytes(4)))
        processes = sum(name.isdigit() for name in os.listdir(self.machine.proc("")))
        return (not unread and processes == 1 + self._daemons
                and "(sleeping)" in self._proc("status").read_text())

    def _settle(self):
        self.machine.wait_for(self._is_at_rest, "init to come to rest")


@contextlib.contextmanager
def booted(bench, entries):
    """A table that is short of ENTRIES is filled up with daemons."""
    with contextlib.ExitStack() as undo:
        machine = undo.enter_context(Machine(bench.build))
        for program in (bench.floor("init"), bench.program("stamp")):
            shutil.copy(program, machine.path("/sbin"))
        memory = undo.enter_context(open(os.memfd_create("stamps"), "ab"))
        stamps = fcntl.fcntl(memory, fcntl.F_DUPFD_CLOEXEC, FIRST_FREE_DESCRIPTOR)
        undo.callback(os.close, stamps)
        fcntl.fcntl(stamps, fcntl.F_SETFL, os.O_APPEND)

        init = Supervisor(machine, stamps)
        init.boot(max(ENTRIES - 2 - len(entries), 0), entries)
        yield init
        require("Sending processes" not in machine.console, "init has stopped a process")


def wait_entries(bench):
    """From the request, so that reading the table counts too."""
    count = bench.scaled(1000)
    with booted(bench, count * ["wait:+"]) as init:
        def ours():
            sent, starts = init.visit_busy_level(count)
            return starts[-1] - sent

        def floor():
            forks, starts = init.run_floor(count)
            return starts[-1] - forks[0]

        pairs = in_turns(bench.scaled(15), ours, floor)
    yield ratio_row(f'init: {count:,} "+" wait entries', 1.5, pairs)


def respawn_latency(bench):
    """A process dies as soon as it has left its stamp, and its dying is held against init."""
    with booted(bench, ["respawn:"]) as init:
        def ours():
            _, starts = init.visit_busy_level(STARTS_BEFORE_REST)
            return median(later - earlier for earlier, later in pairwise(starts))

        pairs = in_turns(bench.scaled(101), ours, init.bare_start)
    yield ratio_row("init: from a death to the respawn", 3, pairs)


def level_latency(bench):
    with booted(bench, ["once:"]) as init:
        def ours():
            sent, (start,) = init.visit_busy_level(1)
            return start - sent

        pairs = in_turns(bench.scaled(101), ours, init.bare_start)
    yield ratio_row("init: from a level request to its first process", 3, pairs)


def wake_ups(init, periods):
    """The rest has only just begun, so a second more takes in the end of the last period."""
    before = init.number("status", "voluntary_ctxt_switches")
    time.sleep(periods * WAKE_UP_SECONDS + 1)
    return (init.number("status", "voluntary_ctxt_switches") - before) / periods


def footprint(bench):
    rereads, reexecutions = bench.scaled(10_000), bench.scaled(100)
    with booted(bench, []) as init:
        def memory_row(work):
            return Row(f"init: {work}", init.kibibytes(), MOST_KIBIBYTES, "{} KiB")

        descriptors = [init.descriptors()]
        yield memory_row(f"anonymous memory with {ENTRIES} entries")

        init.reread(FIRST_REREADS)
        early = init.kibibytes()
        init.reread(rereads - FIRST_REREADS)
        descriptors.append(init.descriptors())
        yield memory_row(f"the same after {rereads:,} re-reads")
        yield Row(f"init: of that, gained after the first {FIRST_REREADS}",
                  init.kibibytes() - early, 0, "{} KiB")

        # These come last, because they wipe out whatever memory has leaked.
        init.reexecute(reexecutions)
        descriptors.append(init.descriptors())
        yield memory_row(f"the same after {reexecutions} re-executions")
        yield Row("init: descriptors gained by either", max(descriptors) - descriptors[0], 0, "{}")

        yield Row(f"init: wake-ups in {WAKE_UP_SECONDS} s at rest",
                  wake_ups(init, bench.scaled(3)), 1, "{:.1f}")


def rows(bench):
    for measurement in (wait_entries, respawn_latency, level_latency, footprint):
        yield from measurement(bench)
