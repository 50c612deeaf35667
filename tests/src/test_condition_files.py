"""test: the operators that examine files and descriptors."""

import os
import pty
import socket
import stat
import subprocess

import pytest

NOBODY = 65534


def make_file(name, mode=0o644, content="", times=(0, 0)):
    with open(name, "w") as file:
        file.write(content)
    os.chmod(name, mode)
    os.utime(name, ns=times)


def letters_true_of(condition, name, letters, **options):
    return "".join(letter for letter in letters if condition([f"-{letter}", name], **options))


@pytest.mark.parametrize("name, letters", [
    ("missing", ""),
    ("", ""),
    ("empty", "aef"),
    ("empty/", ""),
    ("huge", "aefs"),
    ("set-uid", "aefu"),
    ("set-gid", "aefg"),
    ("sticky", "aefk"),
    ("pipe", "aep"),
    ("socket", "aeS"),
    ("/dev/null", "aec"),
    ("link", "aefhLu"),
    ("dangling", "hL"),
])
def test_a_file_passes_the_tests_of_its_kind_and_no_others(condition, scratch, name, letters):
    for file, mode in {"empty": 0, "huge": 0o600, "set-uid": 0o4000, "set-gid": 0o2000,
                       "sticky": 0o1000}.items():
        make_file(file, mode)
    os.truncate("huge", 2**32)
    os.mkfifo("pipe")
    with socket.socket(socket.AF_UNIX) as listener:
        listener.bind("socket")
    os.symlink("set-uid", "link")
    os.symlink("missing", "dangling")
    assert letters_true_of(condition, name, "aebcdfpShLugks") == letters


def test_a_directory_is_one_through_a_link_too(condition, scratch):
    os.symlink(".", "link")
    assert letters_true_of(condition, "link", "bcdfh") == "dh"
    assert letters_true_of(condition, "link/", "bcdfh") == "d"


@pytest.mark.root("makes a device node")
def test_a_block_device_is_told_from_a_character_device(condition, scratch):
    os.mknod("device", stat.S_IFBLK, os.makedev(7, 0))
    assert letters_true_of(condition, "device", "bcdf") == "b"


@pytest.mark.parametrize("mode, letters", [(0o500, "rx"), (0o600, "rw"), (0o300, "wx")])
def test_the_owner_has_the_access_that_the_mode_gives(condition, scratch, mode, letters):
    make_file("file", mode)
    if os.geteuid() == 0:
        letters = "rw" + letters.strip("rw")
    assert letters_true_of(condition, "file", "rwxOG") == letters + "OG"


@pytest.mark.root("gives up its effective ids")
@pytest.mark.native("the emulator must reach the program by its name")
@pytest.mark.unsanitized("the leak check cannot trace a process of two users")
@pytest.mark.parametrize("owner, group, letters", [(0, 0, ""), (NOBODY, 0, "rwO"), (0, 1, "xG")])
def test_the_effective_ids_count_and_not_the_real_ones(build, scratch, owner, group, letters):
    def become_nobody():
        os.setgroups([])
        os.setegid(1)
        os.seteuid(NOBODY)

    make_file("file", 0o610)
    os.chown("file", owner, group)
    scratch.chmod(0o755)
    with open(build.program("test"), "rb") as program:
        def holds(words):
            return subprocess.run(["test", *words], executable=f"/proc/self/fd/{program.fileno()}",
                                  pass_fds=[program.fileno()], env=build.environment(),
                                  preexec_fn=become_nobody).returncode == 0

        assert letters_true_of(holds, "file", "rwxOG") == letters


@pytest.mark.parametrize("left, right, relation", [
    ("later", "file", "-nt"),
    ("later", "next-second", "-ot"),
    ("twin", "file", None),
    ("hard", "file", "-ef"),
    ("file", "link", "-ef"),
    ("ancient", "missing", "-nt"),
    ("missing", "ancient", "-ot"),
    ("missing", "missing", None),
])
def test_two_files_compare_by_time_and_identity(condition, scratch, left, right, relation):
    for name, time in {"file": 5, "twin": 5, "later": 6, "next-second": 10**9,
                       "ancient": -10**9}.items():
        make_file(name, times=(0, time))
    os.link("file", "hard")
    os.symlink("file", "link")
    for word in "-nt", "-ot", "-ef":
        assert condition([left, word, right]) == (word == relation)


@pytest.mark.parametrize("read, modified, answer", [(5, 6, True), (5, 5, False), (10**9, 6, False)])
def test_a_file_is_new_when_it_was_modified_after_it_was_read(condition, scratch, read, modified,
                                                              answer):
    make_file("file", times=(read, modified))
    assert condition("-N file") == answer


@pytest.mark.parametrize("descriptor, answer", [
    ("1", True),
    (" +01 ", True),
    ("0", False),
    ("99", False),
    ("-1", False),
    ("4294967297", False),
    ("-4294967295", False),
    ("18446744073709551617", False),
    ("x", "invalid integer 'x'"),
])
def test_only_the_descriptor_on_the_terminal_is_a_terminal(condition, descriptor, answer):
    master, slave = pty.openpty()
    with open(master, "rb"), open(slave, "wb") as terminal:
        assert condition(["-t", descriptor], stdout=terminal) == answer
