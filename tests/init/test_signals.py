"""What process 1 does about each signal, and that it misses none."""

import os
import signal

import pytest

EVENTS = ("powerwait", "powerfailnow", "powerokwait", "ctrlaltdel", "kbrequest")


def test_each_event_starts_its_entry_each_time(system):
    system.boot_into("2", "hold:2:wait:sleep 1d",
                     *(f"{n}::{action}:note {action}" for n, action in enumerate(EVENTS)))
    hold = system.pid_of("sleep")
    cases = [
        (signal.SIGINT, None, None, "ctrlaltdel"),
        (signal.SIGINT, None, None, "ctrlaltdel"),
        (signal.SIGPWR, None, None, "powerwait"),
        (signal.SIGPWR, "/var/run/powerstatus", "LOW", "powerfailnow"),
        (signal.SIGPWR, "/var/run/powerstatus", "", "powerwait"),
        (signal.SIGPWR, "/etc/powerstatus", "OK", "powerokwait"),
    ]
    for count, (number, name, status, action) in enumerate(cases, start=1):
        if name:
            system.write(name, status)
        system.signal(number)
        assert system.wait_for_notes(count)[count - 1:] == [action]
        assert not (name and system.path(name).exists())
        system.wait_for(lambda: list(system.processes()) == [hold], "the entry's end")
        system.settle()
    assert system.messages[1:] == [
        "warning: found obsolete path /etc/powerstatus, use /var/run/powerstatus instead"]

    system.kill(hold)
    system.signal(signal.SIGWINCH)
    assert system.wait_for_notes(len(cases) + 1)[len(cases):] == ["kbrequest"]


def test_a_fifo_for_the_power_status_counts_as_an_empty_file(system):
    system.boot_into("2", "p::powerwait:note powerwait")
    os.mkfifo(system.path("/var/run/powerstatus"))
    system.signal(signal.SIGPWR)
    assert system.wait_for_notes(1) == ["powerwait"]
    system.settle()
    assert not system.path("/var/run/powerstatus").exists()


def test_a_signal_just_before_the_sleep_is_not_slept_through(system):
    system.write("/run/initctl", "")
    system.table()
    system.boot("2")
    system.wait_for_log("/run/initctl is not a fifo")
    system.table("s:2:respawn:serve s")
    with system.traced("-P", "/run/initctl", "-e", "inject=openat:signal=HUP:when=1"):
        system.signal(signal.SIGALRM)
        system.pid_of("s")


def test_a_second_sighup_during_the_work_of_the_first_is_not_lost(system):
    system.boot_into("2", "a:2:once:cling a")
    slow = system.pid_of("a")
    system.order("2")  # For its grace time.
    system.table()
    system.signal(signal.SIGHUP)
    system.wait_for_console("Sending processes the TERM signal")
    system.table("b:2:once:serve b")
    system.signal(signal.SIGHUP)
    system.kill(slow)
    system.pid_of("b")


def test_an_endless_stream_of_signals_does_not_shut_the_requests_out(system):
    system.boot_into("2", "a bad line")
    with system.traced("-P", "/etc/inittab", "-e", "inject=openat:signal=HUP"):
        system.signal(signal.SIGHUP)
        system.wait_for_log(system.messages[0], 3)
        system.order("3")
        assert "Switching to runlevel: 3" in system.log


def test_sigtstp_holds_everything_but_the_reaping_until_sigcont(system):
    system.boot_into("2", "s:2:respawn:serve s")
    pid = system.pid_of("s")
    system.signal(signal.SIGTSTP)
    system.kill(pid)
    system.run("true")
    assert system.processes() == {}
    system.signal(signal.SIGCONT)
    system.pid_of("s")


def test_orphans_are_reaped_and_other_signals_change_nothing(system):
    system.boot_into("2")
    system.run("sh", "-c", "for i in 1 2 3 4 5 6 7 8; do sleep 0.1 & done", check=True)
    for number in (signal.SIGTERM, signal.SIGQUIT, signal.SIGPIPE, signal.SIGUSR2):
        system.signal(number)
    system.wait_for(lambda: not system.processes(), "the orphans to be reaped")
    system.settle()


@pytest.mark.unsanitized("the core dump would hold the sanitizer's shadow memory")
def test_a_memory_fault_is_reported_and_survived(system):
    system.boot_into("2", "s:2:once:serve s")
    pid = system.pid_of("s")
    system.signal(signal.SIGSEGV)
    system.wait_for_log("PANIC: segmentation violation! sleeping for 30 seconds.")
    system.kill(pid)
    system.wait_for(lambda: not system.processes(), "the end of the copy that dumps core")
    assert system.running
