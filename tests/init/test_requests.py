"""The FIFO, and the requests that do not change the level."""

import signal
import stat

import pytest

from init.system import POWER_FAIL, POWER_FAIL_NOW, POWER_OK, SET_ENV, SET_LEVEL, request


def test_junk_is_refused_and_costs_no_service(system):
    system.boot_into("2", "s:2:respawn:serve s")
    pid = system.pid_of("s")
    for data, message in [
        (b"junk", "got bogus initrequest"),
        (request(SET_LEVEL, ord("0"))[:-1], "got bogus initrequest"),
        (request(SET_LEVEL, ord("0"), magic=0x69190903), "got bogus initrequest"),
        (request(0), "got unimplemented initrequest."),
        (request(-1), "got unimplemented initrequest."),
        (request(7), "got unimplemented initrequest."),
        (request(SET_LEVEL, 0), "bad runlevel: X"),
        (request(SET_LEVEL, ord("d")), "bad runlevel: D"),
        (request(SET_LEVEL, 0x100), "bad runlevel: "),
    ]:
        before = system.log.count(message)
        system.send(data)
        system.wait_for_log(message, before + 1)
    system.settle()
    system.wait_for_title("init [2]")
    assert system.processes() == {pid: "s"}


def test_asking_for_the_current_level_does_not_read_the_table(system):
    system.boot_into("2")
    system.table("s:2:respawn:serve s")
    system.order("2")
    assert system.processes() == {}


def test_the_fifo_is_made_anew_when_it_has_gone(system):
    system.boot_into("2")
    fifo = system.path("/run/initctl")
    assert fifo.stat().st_mode == stat.S_IFIFO | 0o600
    fifo.unlink()
    system.order("3")
    system.wait_for_descriptors(10)


def test_a_file_in_the_place_of_the_fifo_is_reported_until_it_is_removed(system):
    system.write("/run/initctl", "")
    system.table("s:2:respawn:serve s")
    system.boot("2")
    system.wait_for_log("/run/initctl is not a fifo")
    system.pid_of("s")
    system.path("/run/initctl").unlink()
    system.signal(signal.SIGUSR1)
    system.settle()


def test_a_request_that_waits_in_the_fifo_outlives_a_reopening_and_a_reexecution(system):
    system.boot_into("2")
    system.signal(signal.SIGTSTP)
    system.run("init", "3", check=True)
    system.signal(signal.SIGUSR1)
    system.signal(signal.SIGCONT)
    system.wait_for_title("init [3]")

    system.send(request(SET_LEVEL, ord("U")) + request(SET_LEVEL, ord("4")))
    system.wait_for_title("init [4]")


@pytest.mark.parametrize("command, notes", [
    (POWER_FAIL, ["powerwait", "powerfail"]),
    (POWER_FAIL_NOW, ["powerfailnow"]),
    (POWER_OK, ["powerokwait"]),
])
def test_a_power_request_starts_its_entries(system, command, notes):
    actions = ("powerwait", "powerfailnow", "powerokwait", "powerfail")
    system.boot_into("2", *(f"{n}::{action}:note {action}" for n, action in enumerate(actions)))
    system.send(request(command))
    system.wait_for_notes(len(notes))
    system.wait_for(lambda: not system.processes(), "the entries' end")
    assert system.notes == notes


def variables_after(system, *strings):
    """The settable variables that a new child gets, after a request with these strings."""
    old = system.pid_of("sleep")
    system.send(request(SET_ENV, strings="\0".join(strings).encode()))
    system.settle()
    system.kill(old)
    found = system.proc(f"{system.pid_of('sleep')}/environ").read_text().split("\0")
    assert "PATH=/x" not in found
    return [each for each in found if each.upper().startswith("INIT_") and "VERSION" not in each]


def test_requests_set_replace_and_remove_variables(system):
    system.boot_into("2", "s:2:respawn:sleep 1d")
    assert variables_after(system, "INIT_A=1", "INIT_AB=1", "PATH=/x", "init_c=1", "INIT_A=2") == [
        "INIT_A=2", "INIT_AB=1"]
    assert variables_after(system, "INIT_A", "INIT_AB=a=b", "", "INIT_LATE=1") == ["INIT_AB=a=b"]
    assert variables_after(system, "INIT_AB=c=d", "INIT_CUT=".ljust(400, "x")) == ["INIT_AB=c=d"]
    many = [f"INIT_{number}=" for number in range(17)]
    assert variables_after(system, "INIT_AB", *many) == many[:16]


def test_variables_can_still_be_changed_after_a_reexecution(system):
    system.boot_into("2", "s:2:respawn:sleep 1d")
    variables_after(system, "INIT_A=1", "INIT_B=1", "INIT_C=1")
    system.reexec()
    assert variables_after(system, "INIT_A=2", "INIT_B") == ["INIT_C=1", "INIT_A=2"]
