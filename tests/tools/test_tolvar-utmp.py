"""tolvar-utmp, inside a throw-away machine that has no init to write records of its own."""

import os
import shlex
import time

import pytest

from support.utmp import BOOT_TIME, DEAD_PROCESS, RUN_LVL, USER_PROCESS, read_records

UTMP, WTMP = "/run/utmp", "/var/log/wtmp"
RELEASE = os.uname().release
CALLER = "the pid of the calling shell"

USAGE = """\
Usage: tolvar-utmp add <line> <user> [<host>]
       tolvar-utmp del <line> [<user>] [<host>]
       tolvar-utmp boot
       tolvar-utmp shutdown
       tolvar-utmp runlevel <runlevel> [<previous>]
"""


@pytest.fixture
def machine(machine):
    machine.write(UTMP, "")
    machine.start("sleep", "infinity")
    return machine


def run_tool(machine, words):
    result = machine.run("tolvar-utmp", *shlex.split(words))
    return result.returncode, result.stdout, result.stderr


@pytest.mark.parametrize("words, kind, pid, line, slot, user, host", [
    ("add tty1 alice", USER_PROCESS, CALLER, "tty1", "tty1", "alice", ""),
    ("add /dev/pts/10 bob far", USER_PROCESS, CALLER, "/dev/pts/10", "s/10", "bob", "far"),
    pytest.param(f"add {'l' * 40}tail {'u' * 40} {'h' * 300}",
                 USER_PROCESS, CALLER, "l" * 32, "tail", "u" * 32, "h" * 256, id="too long"),
    ("del s0", DEAD_PROCESS, CALLER, "s0", "s0", "", ""),
    ("del tty1 alice far", DEAD_PROCESS, CALLER, "tty1", "tty1", "alice", "far"),
    ("boot", BOOT_TIME, 0, "~", "~~", "reboot", RELEASE),
    ("shutdown", RUN_LVL, 0, "~~", "~~", "shutdown", RELEASE),
    ("runlevel 3", RUN_LVL, 0x33, "~", "~~", "runlevel", RELEASE),
    ("runlevel 3 5", RUN_LVL, 0x3533, "~", "~~", "runlevel", RELEASE),
    ("runlevel 35 None", RUN_LVL, 0x33, "~", "~~", "runlevel", RELEASE),
    ("runlevel '' é", RUN_LVL, 0xc300, "~", "~~", "runlevel", RELEASE),
])
def test_the_same_record_goes_to_both_files(machine, words, kind, pid, line, slot, user, host):
    before = time.time()
    shell = machine.run("sh", "-c", f"tolvar-utmp {words} && echo $$")
    assert (shell.returncode, shell.stderr) == (0, "")

    [record] = read_records(machine.path(UTMP))
    assert (record.type, record.pid) == (kind, int(shell.stdout) if pid is CALLER else pid)
    assert (record.line, record.id, record.user, record.host) == (line, slot, user, host)
    assert before <= record.time <= time.time()
    assert machine.path(WTMP).read_bytes() == machine.path(UTMP).read_bytes()


def test_utmp_keeps_the_present_and_wtmp_the_history(machine):
    for words in ["boot", "runlevel 2", "add tty1 alice", "add tty2 bob", "del tty1", "shutdown"]:
        assert run_tool(machine, words) == (0, "", "")
    assert [record.user for record in read_records(machine.path(UTMP))] == [
        "reboot", "shutdown", "", "bob"]
    assert [record.user for record in read_records(machine.path(WTMP))] == [
        "reboot", "runlevel", "alice", "bob", "", "shutdown"]


def test_wrong_usage_writes_nothing(machine):
    for words in ["", "''", "--help", "adder tty1 alice", "boo", "add tty1", "add a b c d", "del",
                  "del a b c d", "boot now", "shutdown now", "runlevel", "runlevel 1 2 3"]:
        assert run_tool(machine, words) == (1, "", USAGE), words
    assert machine.read(UTMP) == machine.read(WTMP) == ""


def test_a_record_that_utmp_does_not_take_stays_out_of_wtmp(machine):
    machine.path(UTMP).unlink()
    assert run_tool(machine, "boot") == (
        1, "", "tolvar-utmp: pututline: No such file or directory\n")
    assert machine.read(WTMP) == ""


def test_a_machine_may_do_without_wtmp(machine):
    machine.path(WTMP).unlink()
    assert run_tool(machine, "boot") == (0, "", "")
    assert len(read_records(machine.path(UTMP))) == 1
    assert not machine.path(WTMP).exists()
