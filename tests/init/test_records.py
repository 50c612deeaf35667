"""What init writes to utmp and wtmp."""

import os
import time

import pytest

from init.system import IDLE
from support.utmp import BOOT_RECORD, DEAD_PROCESS, INIT_PROCESS, level_record, read_records

UTMP, WTMP = "/run/utmp", "/var/log/wtmp"


def records(system, name):
    return [record.summary for record in read_records(system.path(name))]


def test_wtmp_has_the_history_and_utmp_the_present(system):
    system.write(UTMP, "left over from the last boot")
    started = time.time()
    system.boot_into("2", "four:2:respawn:serve a", "plus:2:respawn:+serve b")
    pid, _ = system.pid_of("a"), system.pid_of("b")
    system.order("3")

    start, end = (INIT_PROCESS, pid, "", "four", ""), (DEAD_PROCESS, pid, "", "four", "")
    assert records(system, WTMP) == [
        BOOT_RECORD, level_record("2", "N"), start, level_record("3", "2"), end]
    assert records(system, UTMP) == [BOOT_RECORD, level_record("3", "2"), end]
    for name, host in [(UTMP, ""), (WTMP, os.uname().release)]:
        for record in read_records(system.path(name)):
            assert record.host == host and started <= record.time <= time.time()


def test_an_end_record_takes_the_line_that_a_login_put_into_the_slot(system):
    system.boot_into("2", "1:2:once:serve getty")
    pid, line = system.pid_of("getty"), "t" * 32
    with open(system.path(UTMP), "r+b") as utmp:
        utmp.seek(2 * 384 + 8)
        utmp.write(line.encode())
    system.kill(pid)
    system.settle()
    assert records(system, UTMP)[-1] == records(system, WTMP)[-1] == (
        DEAD_PROCESS, pid, line, "1", "")


def test_a_command_that_cannot_be_executed_ends_its_own_record(system):
    system.boot_into("2", "x:2:wait:missing")
    system.wait_for_log(IDLE)
    assert [kind for kind, *_ in records(system, WTMP)[2:]] == [
        INIT_PROCESS, DEAD_PROCESS, DEAD_PROCESS]


def test_a_file_that_appears_late_is_given_what_it_missed(system):
    system.path(WTMP).unlink()
    system.boot_into("2", "a:2:once:serve a")
    pid = system.pid_of("a")
    assert not system.path(WTMP).exists()
    system.write(WTMP, "")
    system.kill(pid)
    system.settle()
    assert records(system, WTMP) == [
        level_record("2", "N"), BOOT_RECORD, (DEAD_PROCESS, pid, "", "a", "")]


def test_a_file_that_the_boot_entries_make_is_given_the_boot_before_the_level(system):
    system.path(WTMP).unlink()
    system.boot_into("2", f"bw::bootwait:+touch {WTMP}")
    assert records(system, WTMP) == [level_record("S", "N"), BOOT_RECORD, level_record("2", "N")]


def test_an_emptied_utmp_is_restored_at_the_next_request(system):
    system.boot_into("3")
    system.write(UTMP, "")
    system.order("q")
    assert records(system, UTMP) == [level_record("3", "N"), BOOT_RECORD]


def test_booting_into_single_user_records_no_level(system):
    system.boot_into("S", "s:S:respawn:+serve s")
    assert records(system, WTMP) == [BOOT_RECORD]
    system.order("S")
    system.order("s")
    assert records(system, WTMP) == [BOOT_RECORD, level_record("S", "S")]


@pytest.mark.parametrize("name", [UTMP, WTMP])
def test_a_fifo_in_place_of_a_record_file_holds_nothing_up(system, name):
    system.path(name).unlink(missing_ok=True)
    os.mkfifo(system.path(name))
    system.boot_into("2", "a:2:once:serve a")
    pid = system.pid_of("a")
    system.order("3")
    assert system.wait_for_notes(1) == ["a"] and pid not in system.processes()
    assert system.path(name).is_fifo()
