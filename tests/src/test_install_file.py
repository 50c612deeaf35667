"""What install does to one file: data, comparison, stripping, times, owner and mode."""

import ctypes
import os
import re
import signal
import subprocess
from pathlib import Path

import pytest

from support.build import wait_until
from support.tree import DIR, Link, make_script, make_tree, mode_of, read_tree

FALLOC_FL_KEEP_SIZE = 1
MIB = 1 << 20
TIMES_NS = (1_000_000_000_123_456_789, 1_100_000_000_987_654_321)
BLOCKS = "x" * 8192
STRIP = "-s --strip-program=./strip"
WITHOUT_PROC = ("unshare", "--mount", "sh", "-c", 'mount -t tmpfs none /proc && exec "$@"', "sh")


def times_of(name):
    status = os.stat(name)
    return status.st_atime_ns, status.st_mtime_ns


def test_holes_stay_holes_and_reserved_space_does_not_shorten_the_copy(install):
    with open("sparse", "wb") as file:
        file.write(b"data")
        file.truncate(8 * MIB)
        offset, length = ctypes.c_int64(16 * MIB), ctypes.c_int64(4096)
        reserve = ctypes.CDLL(None).fallocate64
        assert reserve(file.fileno(), FALLOC_FL_KEEP_SIZE, offset, length) == 0
    assert install("sparse copy").outcome == (0, "", "")
    assert Path("copy").read_bytes() == b"data".ljust(8 * MIB, b"\0")
    assert os.stat("copy").st_blocks * 512 < MIB


def test_closed_standard_streams_do_not_leak_messages_into_the_file(install):
    make_tree({"a": "A"})
    install("-v a missing/../b b -D -t d", preexec_fn=lambda: os.closerange(0, 3))
    assert read_tree() == {"a": "A", "d": DIR, "d/a": "A"}


def nothing():
    pass


def replace_with_link(name):
    os.rename(name, "real")
    os.symlink("real", name)


@pytest.mark.parametrize("source, dest, words, prepare, copied", [
    ("", "", "", nothing, False),
    (BLOCKS, BLOCKS, "", nothing, False),
    (BLOCKS + "a", BLOCKS + "a", f"-o {os.getuid()} -g {os.getgid()}", nothing, False),
    (BLOCKS + "a", BLOCKS + "b", "", nothing, True),
    ("a" + BLOCKS, "b" + BLOCKS, "", nothing, True),
    (BLOCKS, BLOCKS + "more", "", nothing, True),
    ("a", "a", "-m 644", nothing, True),
    ("a", "a", "-m 4755", lambda: os.chmod("dest", 0o4755), True),
    ("a", "a", "", lambda: os.chmod("source", 0o1644), True),
    ("a", "a", "", lambda: replace_with_link("source"), True),
    ("four", "four", "-m 777", lambda: replace_with_link("dest"), True),
    *(pytest.param("a", "a", *case, marks=pytest.mark.root("gives files away")) for case in [
        ("", lambda: os.chown("dest", 12, -1), True),
        ("", lambda: os.chown("dest", -1, 34), True),
        ("-o 12", nothing, True),
        ("-o 12 -g 34", lambda: os.chown("dest", 12, 34), False),
    ]),
], ids=lambda value: f"{len(value)} bytes" if BLOCKS in str(value) else None)
def test_compare_copies_unless_nothing_would_change(install, source, dest, words, prepare, copied):
    make_tree({"source": source, "dest": dest})
    os.chmod("dest", 0o755)
    prepare()
    assert install(f"-Cb {words} source dest").returncode == 0
    assert Path("dest").read_text() == source
    assert os.path.lexists("dest~") == copied


def tracee_holding(tracer, name):
    """The process id of the one program that `tracer` runs, once it has the file `name` open."""
    try:
        child = int(Path(f"/proc/{tracer}/task/{tracer}/children").read_text().split()[0])
        descriptors = Path(f"/proc/{child}/fd").iterdir()
        return child if any(os.readlink(fd) == name for fd in descriptors) else None
    except (IndexError, OSError):  # Not started yet, or a descriptor closed while it was read.
        return None


@pytest.mark.native("strace pauses the program")
@pytest.mark.parametrize("swap", [
    lambda: os.mkfifo("dest"),
    lambda: os.mkfifo("pipe") or os.symlink("pipe", "dest"),
], ids=["pipe", "link to a pipe"])
def test_compare_never_waits_for_a_pipe_put_in_place_of_the_destination(install, build, swap):
    make_tree({"source": "same", "dest": "same"})
    os.chmod("dest", 0o755)
    opens = ("-e", "trace=openat")
    assert install("-C source dest", under=("strace", "-qq", "-o", "trace", *opens)).returncode == 0
    names = re.findall(r'^openat\(AT_FDCWD, "([^"]*)"', Path("trace").read_text(), re.MULTILINE)
    number = names.index("source") + 1

    # Once the comparison has the source open, and before it opens the destination.
    pause = ("strace", "-qq", "-o", "/dev/null", *opens, "-e",
             f"inject=openat:delay_exit=2s:when={number}")
    with subprocess.Popen([*pause, build.program("install"), "-C", "source", "dest"],
                          env=build.environment(LSAN_OPTIONS="detect_leaks=0"),
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True) as run:
        child = wait_until(lambda: tracee_holding(run.pid, os.path.abspath("source")),
                           "the comparison to open the source")
        os.unlink("dest")
        swap()
        try:
            assert run.communicate(timeout=20) == ("", "")
        finally:
            if run.poll() is None:
                os.kill(child, signal.SIGKILL)
                run.kill()
    assert run.returncode == 0
    assert Path("dest").read_text() == "same" and mode_of("dest") == 0o755


@pytest.mark.parametrize("words", ["-C", STRIP])
def test_a_file_left_alone_or_replaced_by_strip_still_counts_as_just_created(install, words):
    make_tree({"f": "first", "e": DIR, "e/f": "second", "d": DIR, "d/f": "first"})
    os.chmod("d/f", 0o755)
    make_script("strip", 'ln "$1" unstripped && rm "$1" && printf first > "$1"')
    assert install(f"{words} f e/f d").outcome == (
        1, "", "will not overwrite just-created 'd/f' with 'e/f'")
    assert Path("d/f").read_text() == "first"


@pytest.mark.parametrize("dest, operand", [("b c", "b c"), ("-b", "./-b"), ("@b", "./@b")])
def test_strip_is_found_on_the_path_and_gets_one_harmless_operand(install, scratch, dest, operand):
    make_tree({"a": "A"})
    make_script("strip", 'echo "$# $1"; printf stripped > "$1"')
    result = install(f"-sv -- a '{dest}'", env={"PATH": f"{scratch}:{os.defpath}"},
                     preexec_fn=lambda: signal.signal(signal.SIGCHLD, signal.SIG_IGN))
    assert result.outcome == (0, f"'a' -> '{dest}'\n1 {operand}\n", "")
    assert (Path(dest).read_text(), mode_of(dest)) == ("stripped", 0o755)


@pytest.mark.parametrize("script, before, after", [
    ("exit 3", "", ""),
    ("kill -KILL $$", "", ""),
    (None, "cannot run ./strip: No such file or directory\n", ""),
    ('rm "$1"; exit 1', "", "\ncannot unlink b: No such file or directory"),
])
def test_a_failed_strip_removes_the_file_but_not_its_backup(install, script, before, after):
    make_tree({"a": "A", "b": "B"})
    if script:
        make_script("strip", script)
    assert install(f"-bv {STRIP} a b").outcome == (
        1, "'a' -> 'b' (backup: 'b~')\n", before + "strip process terminated abnormally" + after)
    assert not os.path.exists("b")
    assert Path("b~").read_text() == "B"


@pytest.mark.parametrize("words, kept", [("", False), ("-p", True), (f"-p {STRIP}", True)])
def test_times_are_kept_on_request_even_through_strip(install, words, kept):
    make_tree({"a": "A", "link": Link("a")})
    make_script("strip", 'printf stripped > "$1"')
    os.utime("a", ns=TIMES_NS)
    assert install(f"{words} link b").outcome == (0, "", "")
    assert (times_of("b") == TIMES_NS) == kept


def test_a_pipe_is_read_to_its_end(install):
    text = "more than a pipe holds\n" * 10_000
    assert install("-p /dev/stdin copy", input=text).outcome == (0, "", "")
    assert read_tree() == {"copy": text}


def test_a_file_that_cannot_get_its_owner_stays_private(install):
    make_tree({"a": "A"})
    assert install(f"-o {os.getuid() + 1} -m 4755 a b", unprivileged=True).outcome == (
        1, "", "cannot change ownership of 'b': Operation not permitted")
    assert mode_of("b") == 0o600


@pytest.mark.parametrize("under", [
    pytest.param((), id="with /proc"),
    pytest.param(WITHOUT_PROC, id="without /proc", marks=[
        pytest.mark.root("mounts over /proc"), pytest.mark.unsanitized("they need /proc")]),
])
def test_nothing_is_set_through_a_link_swapped_in_after_the_copy(install, under):
    make_tree({"a": "A", "victim": "secret"})
    os.chmod("victim", 0o600)
    os.utime("victim", ns=TIMES_NS)
    assert install("-D -m 4711 a d/honest", under=under).outcome == (0, "", "")
    assert mode_of("d/honest") == 0o4711

    make_script("strip", 'ln -sf victim "$1"')
    assert install(f"-p -m 666 {STRIP} a b", under=under).outcome == (
        1, "", "cannot change permissions of 'b': Too many levels of symbolic links")
    assert (mode_of("victim"), times_of("victim")) == (0o600, TIMES_NS)


def test_a_file_that_cannot_be_opened_still_gets_its_attributes(install):
    make_tree({"a": "A"})
    os.utime("a", ns=TIMES_NS)
    make_script("strip", 'chmod 0 "$1"')
    assert install(f"-p -g {os.getgid()} {STRIP} a b", unprivileged=True).outcome == (0, "", "")
    assert (mode_of("b"), times_of("b")) == (0o755, TIMES_NS)
