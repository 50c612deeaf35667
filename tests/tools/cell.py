"""skullcell on a pty, seen through a terminal emulator, and pictures to compare its screen with."""

import fcntl
import os
import signal
import subprocess
import termios
from collections import deque
from contextlib import suppress
from pathlib import Path

import pyte

from support.build import wait_until

TRAPPED = "He is trapped!"


def picture(body, at=(1, 1), title="Bryl In Skullcell", popup=None, beam_to=None, size=(24, 80)):
    """A whole screen. `body` is the rows of the figure, and `at` is its (row, column)."""
    height, width = size
    rows = [[" "] * width for _ in range(height)]

    def put(top, left, lines):
        for row, line in enumerate(lines, top):
            rows[row][left:left + len(line)] = line

    def boxed(lines):
        rule = "─" * len(lines[0])
        return [f"┌{rule}┐", *(f"│{line}│" for line in lines), f"└{rule}┘"]

    put(0, 0, boxed([" " * (width - 2)] * (height - 2)))
    title = f" [{title}] "[:width]
    put(0, (width - len(title)) // 2, [title])
    put(*at, body)
    if beam_to:
        muzzle = at[1] + len(body[0])
        put(at[0] + 2, muzzle, ["─" * (beam_to + 1 - muzzle)])
    if popup:
        put(height // 2 - 1, (width - len(popup)) // 2 - 1, boxed([popup]))
    return ["".join(row) for row in rows]


def bryl(keys):
    """The default figure after so many keys."""
    face = ["(..)", "(.o)", "(oO)", "(Oo)", "(o.)"][keys % 5]
    legs = [" /\\ ", " |\\ ", " || ", " /| "][keys % 4]
    return ["\\||/", face, "-||-", legs]


def take_terminal():
    fcntl.ioctl(1, termios.TIOCSCTTY, 0)
    signal.signal(signal.SIGHUP, signal.SIG_IGN)  # A hang-up must be noticed without its help.


class Cell:
    """A running skullcell, for use in a `with` statement."""

    def __init__(self, build, size=(24, 80), stdin=None):
        master, self.slave = os.openpty()
        os.set_blocking(master, False)
        self.terminal = open(master, "r+b", 0)
        self.screen = pyte.Screen(1, 1)
        self.stream = pyte.ByteStream(self.screen)
        self.stream.use_utf8 = False  # Or the line-drawing characters come out as letters.
        self.unseen = deque()
        self.resize(size)
        self.process = subprocess.Popen(
            [build.program("skullcell")], env=build.environment(TERM="linux"),
            stdin=self.slave if stdin is None else stdin, stdout=self.slave,
            start_new_session=True, preexec_fn=take_terminal)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.process.kill()
        self.process.wait()
        self.terminal.close()
        os.close(self.slave)

    def resize(self, size):
        self.screen.resize(*size)
        self.rows = self.screen.display
        termios.tcsetwinsize(self.slave, size)

    def type(self, keys):
        self.terminal.write(keys.encode("latin-1"))

    def look(self):
        """The rows of the screen after all output so far."""
        self._play(until=None)
        return self.rows

    def shows(self, expected):
        """Plays the output until the screen is as expected, be it only for a moment."""
        self._wait(lambda: self._play(until=expected), expected)

    def rests_at(self, expected):
        """Waits until the program sleeps with the screen as expected."""
        def at_rest():
            state = Path(f"/proc/{self.process.pid}/stat").read_text().split()[2]
            return self.look() == expected and state == "S"
        self._wait(at_rest, expected)

    def _wait(self, condition, expected):
        with suppress(TimeoutError):
            wait_until(condition, "the screen")
        assert self.rows == expected, "\n".join(["", *self.rows, "instead of", *expected])

    # Byte by byte, so that no picture is missed however late the test gets its turn.
    def _play(self, until):
        while output := self.terminal.read(4096):
            self.unseen.extend(output)
        while self.unseen and self.rows != until:
            self.stream.feed(bytes([self.unseen.popleft()]))
            while self.screen.dirty:
                if (row := self.screen.dirty.pop()) < self.screen.lines:
                    cells = self.screen.buffer[row]
                    self.rows[row] = "".join(cells[x].data for x in range(self.screen.columns))
        return self.rows == until
