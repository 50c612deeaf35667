"""How install answers the failure of a particular system call."""

import os

import pytest

from support.build import failing
from support.tree import DIR, make_script, make_tree, mode_of, read_tree

pytestmark = pytest.mark.native("strace would fail the emulator's own calls")

EIO = ": Input/output error"


@pytest.mark.parametrize("unreadable, status, content", [
    ("a", 1, "old"),
    ("b", 0, "new"),
    ("a b", 1, "old"),
])
def test_a_read_error_does_not_make_files_equal(install, scratch, unreadable, status, content):
    make_tree({"a": "new", "b": "old"})
    os.chmod("b", 0o755)
    only = [f"--trace-path={scratch / name}" for name in unreadable.split()]
    assert install("-Cb a b", under=(*failing("read"), *only)).returncode == status
    assert read_tree()["b"] == content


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
