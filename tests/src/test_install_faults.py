"""install when system calls fail: nothing is lost, and no failure passes for a success."""

import os
import re
from collections import Counter
from pathlib import Path

import pytest

from support.tree import DIR, make_script, make_tree, mode_of, read_tree

pytestmark = pytest.mark.native("strace would fail the emulator's own calls")

EIO = ": Input/output error"
OLD, OLDER = b"the old file", b"an earlier backup"
DENSE = bytes(range(256)) * 1100
HOLE = 1 << 20
PLAIN = "-b -m 640 source d/source"
ELABORATE = "-bvpD -m 640 source d"


def failing(call, when="1+", error="EIO"):
    return ("strace", "-qq", "-o", "/dev/null", "-e", f"trace={call}",
            "-e", f"inject={call}:error={error}:when={when}")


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
        # The sanitizers' runtime bears no failure of its own calls.
        start_up, own = [], [call for call in own if call[0] not in ("mmap", "munmap", "madvise")]
    elif words != PLAIN or onwards:
        start_up = []  # It is the same every time.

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


@pytest.mark.parametrize("unreadable", [["a"], ["b"], ["a", "b"]])
def test_a_read_error_does_not_make_files_equal(install, scratch, unreadable):
    make_tree({"a": "new", "b": "old"})
    os.chmod("b", 0o755)
    only = [word for name in unreadable for word in ("-P", scratch / name)]
    assert install("-C a b", under=(*failing("read", "1"), *only)).outcome == (0, "", "")
    assert read_tree() == {"a": "new", "b": "new"}


@pytest.mark.parametrize("call, when, message, mode_left", [
    ("clone", "1", "fork system call failed", None),
    ("wait4", "1", "waiting for strip", None),
    ("utimensat", "2", "cannot set time stamps for 'b'", 0o600),
    ("fchown", "1", "cannot change ownership of 'b'", 0o600),
    ("fchmod", "1", "cannot change permissions of 'b'", 0o600),
])
def test_each_step_after_the_copy_reports_its_failure(install, call, when, message, mode_left):
    make_tree({"a": "A"})
    make_script("strip", "")
    words = f"-ps --strip-program=./strip -g {os.getgid()} a b"
    assert install(words, under=failing(call, when)).outcome == (1, "", message + EIO)
    assert (mode_of("b") if os.path.exists("b") else None) == mode_left


@pytest.mark.parametrize("words, refused, made", [
    ("-d d/x y {0}/z w", ["'y'", "'w'"], {"d/x": DIR, "z": DIR}),
    ("-D -t d a a", ["d/a", "d/a"], {}),
    ("-D -t {0}/d {0}/b a", ["{0}/d/a"], {"d/b": "B"}),
])
def test_no_relative_name_is_used_once_the_way_back_is_lost(install, scratch, words, refused, made):
    tree = {"a": "A", "b": "B", "d": DIR, "d/a": "in the wrong directory"}
    make_tree(tree)
    messages = [f"cannot create directory {name.format(scratch)}{EIO}" for name in refused]
    result = install(words.format(scratch), under=failing("fchdir", "1"))
    assert result.outcome == (1, "", "\n".join(messages))
    assert read_tree() == tree | made
