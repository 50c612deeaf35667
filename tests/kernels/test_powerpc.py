"""The programs on the target's processor, under a real kernel with only Linux 4.0's calls."""

import stat
import time

import pytest

from support.guest import base_system, booted
from support.utmp import (BOOT_RECORD, DEAD_PROCESS, INIT_PROCESS, USER_PROCESS, level_record,
                          parse_records)

QEMU = "qemu-system-ppc -M g3beige -m 128"
LIBRARIES = "/usr/powerpc-linux-gnu/lib"

INITTAB = """\
id:2:initdefault:
l2:2:wait:+agent say level-2
l3:3:wait:+agent say level-3
bw::bootwait:+agent say bootwait
si::sysinit:+agent say sysinit
ca::ctrlaltdel:+agent say ctrlaltdel
kb::kbrequest:+agent say kbrequest
p2:2:respawn:agent pause
ag:23:respawn:+agent
"""
DATA = bytes(range(251)) * 20


@pytest.fixture
def guest(build, kernel, tmp_path):
    root = base_system(build, LIBRARIES, INITTAB)
    root.add_file("/data", DATA)
    root.add_file("/seed", b"seven b")
    with booted(QEMU, kernel, root, tmp_path) as guest:
        yield guest


def records(guest, name):
    """The summary of each record, which must be big-endian and recent."""
    found = parse_records(guest.read(name), "big")
    assert all(abs(record.time - time.time()) < 3600 for record in found)
    return [record.summary for record in found]


def pid_of_p2(guest):
    def started():
        return [pid for kind, pid, *_ in records(guest, "/var/log/wtmp") if kind == INIT_PROCESS]
    return guest.wait_until(started, "entry p2 to start")[0]


def test_the_boot_takes_its_steps_in_order(guest):
    guest.expect("INIT: version 2.88 booting", "sysinit", "bootwait",
                 "INIT: Entering runlevel: 2", "level-2")
    guest.output("mount", "proc", "/proc")
    assert guest.read("/proc/1/cmdline").rstrip(b"\0") == b"init [2]"


def test_a_level_change_after_a_reexecution_stops_what_the_old_image_started(guest):
    pid = pid_of_p2(guest)
    guest.output("init", "u")
    guest.expect("INIT: version 2.88 reloading")
    guest.output("init", "3")
    guest.expect("INIT: Switching to runlevel: 3", "Sending processes the TERM signal", "level-3")

    assert guest.console.count("level-2") == 1
    assert records(guest, "/var/log/wtmp") == [
        BOOT_RECORD,
        level_record("2", "N"),
        (INIT_PROCESS, pid, "", "p2", ""),
        level_record("3", "2"),
        (DEAD_PROCESS, pid, "", "p2", ""),
    ]
    assert level_record("3", "2") in records(guest, "/var/run/utmp")


def test_keys_reach_init_instead_of_restarting_the_machine(guest):
    guest.output("mount", "proc", "/proc")
    guest.wait_until(lambda: b"keyboard" in guest.read("/proc/bus/input/devices"), "the keyboard")
    guest.output("bind-request-key")
    guest.press("ctrl-alt-delete")
    guest.expect("ctrlaltdel")
    guest.press("f1")
    guest.expect("kbrequest")


def test_test_sees_what_install_put_in_place_without_proc(guest):
    assert guest.run("test", "-e", "/usr/lib/new").status == 1
    guest.output("install", "-D", "-p", "-m", "4750", "-o", "70000", "-g", "7",
                 "/data", "/usr/lib/new")
    guest.output("test", "-u", "/usr/lib/new", "-a", "-s", "/usr/lib/new")

    new = guest.status("/usr/lib/new")
    assert (new.mode, new.user, new.group) == (stat.S_IFREG | 0o4750, 70000, 7)
    assert new.modified == guest.status("/data").modified
    assert guest.read("/usr/lib/new") == DATA


def test_the_kernel_credits_what_poolfeed_hands_it(guest):
    def entropy():
        return int(guest.read("/proc/sys/kernel/random/entropy_avail"))

    guest.output("mount", "proc", "/proc")
    before = entropy()
    guest.output("from", "/seed", "poolfeed")
    # Interrupts add a bit now and then.
    assert 7 * 8 <= entropy() - before < 2 * 7 * 8
    guest.output("from", "/data", "poolfeed")


def test_tolvar_utmp_writes_the_same_record_to_both_files(guest):
    pid_of_p2(guest)
    guest.output("tolvar-utmp", "add", "pts/12", "ada")
    guest.output("tolvar-utmp", "runlevel", "5", "2")

    login, level = records(guest, "/var/log/wtmp")[-2:]
    assert (login[0], *login[2:]) == (USER_PROCESS, "pts/12", "s/12", "ada")
    assert level == level_record("5", "2")
    assert {login, level} <= set(records(guest, "/var/run/utmp"))
