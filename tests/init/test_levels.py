"""Which processes a new level or a new table stops, and which it leaves alone."""

import signal

import pytest

from init.system import AMPLE_GRACE, SET_LEVEL, request
from support.utmp import DEAD_PROCESS, INIT_PROCESS, read_records

TERM = "Sending processes the TERM signal"
KILL = "Sending processes the KILL signal"


def pids_of(system, *names):
    return [system.pid_of(name) for name in names]


def test_a_change_of_level_stops_only_what_does_not_belong(system):
    system.script("/sbin/family", "serve child & exec serve parent")
    system.boot_into("2", "both:23:respawn:serve both", "two:2:respawn:family",
                     "new:3:respawn:serve new", "b::boot:serve boot")
    both, boot, _, _ = pids_of(system, "both", "boot", "parent", "child")
    system.order("3")
    survivors = {both: "both", boot: "boot", system.pid_of("new"): "new"}
    system.wait_for(lambda: system.processes() == survivors, "the end of the whole group")
    assert (system.console.count(TERM), system.console.count(KILL)) == (1, 0)
    system.wait_for_title("init [3]")

    system.kill(both)
    system.pid_of("both")


def test_what_ignores_sigterm_is_killed_after_the_grace_time(system):
    system.boot_into("2", "a:2:respawn:cling a", "b:3:respawn:cling b")
    for name, level, grace in [("a", "3", 1), ("b", "4", 0)]:
        pid = system.pid_of(name)
        system.order(level, grace)
        system.wait_for(lambda: pid not in system.processes(), "the end of the service")
    assert system.console.count(KILL) == 2


@pytest.mark.parametrize("grace, kills", [(0, 1), (AMPLE_GRACE, 0)])
def test_a_process_that_has_only_just_been_forked_is_stopped_too(system, grace, kills):
    system.boot_into("2", "a:3:respawn:serve a")
    with system.traced("-f", "-e", "inject=setsid:delay_enter=2s"):
        system.send(request(SET_LEVEL, ord("3")))
        system.wait_for(system.processes, "the fork")
        system.order("2", grace)
    system.wait_for(lambda: not system.processes(), "the end of the service")
    assert system.console.count(KILL) == kills


def test_a_new_table_stops_what_is_gone_or_has_another_action(system):
    names = ("gone", "act", "cmd", "lev")
    system.boot_into("2", *(f"{name}:2:respawn:serve {name}" for name in names))
    _, _, command, levels = pids_of(system, *names)
    system.table("act:2:off:serve act", "cmd:2:respawn:serve changed", "lev:3:respawn:serve lev",
                 "a damaged line")
    system.order("q")
    assert system.processes() == {command: "cmd", levels: "lev"}

    system.kill(levels)
    system.kill(command)
    changed = system.pid_of("changed")
    assert system.processes() == {changed: "changed"}


def test_the_successor_of_a_stopped_entry_starts_afresh(system):
    system.boot_into("2", "a:2:once:serve a")
    old = system.pid_of("a")
    system.table("a:2:respawn:serve a")
    system.signal(signal.SIGHUP)
    new = system.pid_of("a", other_than=old)
    system.settle()
    assert system.processes() == {new: "a"}
    assert [(record.type, record.pid) for record in read_records(system.path("/var/log/wtmp"))
            if record.id == "a"] == [(INIT_PROCESS, old), (DEAD_PROCESS, old), (INIT_PROCESS, new)]


def test_a_survivor_that_ends_while_others_are_stopped_is_started_again(system):
    system.boot_into("2", "a:23:respawn:serve a", "b:2:once:cling b")
    survivor, slow = pids_of(system, "a", "b")
    system.run("init", "-t", "50", "3", check=True)
    system.wait_for_console(TERM)
    system.kill(survivor)
    system.kill(slow)
    system.pid_of("a")


def test_entries_that_share_an_id_keep_their_own_processes(system):
    system.boot_into("2", *(f"~~:2:respawn:serve {name}" for name in "abc"))
    before = pids_of(system, *"abc")
    system.order("q")
    assert sorted(system.processes()) == before
    system.kill(before[1])
    system.pid_of("b")


def test_entries_on_demand_outlive_every_level_but_single_user(system):
    system.boot_into("2", "a:a:ondemand:serve a", "b:B:ondemand:serve b", "o:A:wait:note once")
    assert system.processes() == {}
    system.order("A")
    pid = system.pid_of("a")
    system.wait_for(lambda: system.processes() == {pid: "a"}, "the end of the one-shot entry")
    system.order("a")
    system.wait_for(lambda: system.notes.count("once") == 2, "a second run")
    system.wait_for_title("init [2]")
    system.order("3")
    assert system.pid_of("a") == pid

    system.order("S")
    system.order("B")
    system.order("2", grace=0)
    assert not {"a", "b"} & set(system.processes().values())
    assert "b" not in system.notes
