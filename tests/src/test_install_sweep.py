"""Fails each system call of a replacing install in turn. The old data must survive, and status 0
must mean that the new file is complete."""

import os
import re
from collections import Counter
from pathlib import Path

import pytest

from support.build import failing
from support.tree import mode_of

pytestmark = pytest.mark.native("strace would fail the emulator's own calls")

OLD, OLDER = b"the old file", b"an earlier backup"
DENSE = bytes(range(256)) * 600
HOLE = 1 << 20
PLAIN = "-b -m 640 source d/source"
ELABORATE = "-bvpD -m 640 source d"

# The sanitizers' runtime makes these in the middle of a run, and does not survive their failure.
SANITIZER_CALLS = ("mmap", "munmap", "madvise", "sigaltstack")


def calls_of(install, words):
    """The system calls of an undisturbed run, each as its name and its number among those of that
    name: first those of the loader and the libraries' start-up, then the program's own."""
    assert install(words, under=("strace", "-qq", "-o", "trace")).returncode == 0
    seen, calls = Counter(), []
    for name in re.findall(r"^(\w+)\(", Path("trace").read_text(), re.MULTILINE):
        seen[name] += 1
        if name not in ("execve", "exit_group"):
            calls.append((name, seen[name]))
    first_own = calls.index(("umask", 1))
    return calls[:first_own], calls[first_own:]


def write_source(sparse):
    with open("source", "wb") as file:
        for _ in range(2):
            file.write(DENSE)
            file.seek(HOLE if sparse else 0, os.SEEK_CUR)
        file.truncate()
    return Path("source").read_bytes()


def lay_out_destination(files):
    for path in Path("d").iterdir():
        path.unlink()
    for name, data in files.items():
        Path("d", name).write_bytes(data)


@pytest.mark.parametrize("words, sparse, earlier, error, onwards", [
    (PLAIN, False, {}, "EIO", ""),
    (PLAIN, False, {}, "EIO", "+"),
    (ELABORATE, True, {"source.~1~": OLDER}, "EIO", ""),
    (ELABORATE, True, {"source.~1~": OLDER}, "ENOENT", ""),
], ids=["once", "from then on", "elaborate", "as if a file were missing"])
def test_any_failed_call_of_a_replacement_loses_nothing(install, build, words, sparse, earlier,
                                                        error, onwards):
    new, before = write_source(sparse), earlier | {"source": OLD}
    os.mkdir("d")
    lay_out_destination(before)
    start_up, own = calls_of(install, words)
    if build.sanitized:
        own = [call for call in own if call[0] not in SANITIZER_CALLS]
    if build.sanitized or words != PLAIN or onwards:
        start_up = []  # It is the same for all; once is enough.

    statuses = set()
    for name, number in start_up + own:
        lay_out_destination(before)
        result = install(words, under=failing(name, f"{number}{onwards}", error))
        after = {path.name: path.read_bytes() for path in Path("d").iterdir()}
        case = f"{name} number {number}: {result.outcome}"
        statuses.add(result.returncode)

        assert Path("source").read_bytes() == new, case
        assert {*before.values()} <= {*after.values()}, case
        assert after.get("source") in (OLD, new) or "cannot un-backup" in result.stderr, case
        if result.returncode == 0:
            assert after["source"] == new and mode_of("d/source") == 0o640, case
        elif (name, number) in own:
            assert result.returncode == 1, case
            assert result.stderr or name in ("write", "close"), case  # Standard error may be hit.
    assert {0, 1} <= statuses
