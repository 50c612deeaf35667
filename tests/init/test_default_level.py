"""The default level: from the table, from the operator, or single user for want of either."""

import os
import signal
import time

import pytest

PROMPT = "Enter runlevel: "


def test_single_user_with_nothing_to_run_still_hears_requests(system):
    system.table("id:S:initdefault:")
    system.boot()
    system.order("2")
    system.wait_for_title("init [2]")


@pytest.mark.parametrize("has_fifo", [True, False])
def test_a_login_that_fails_at_once_is_tried_again_at_a_slow_pace(system, has_fifo):
    if not has_fifo:
        system.path("/run/initctl").mkdir()
    system.table("id:S:initdefault:", "~~:S:wait:note login")
    started = time.monotonic()
    system.boot()
    system.wait_for_notes(3)
    assert time.monotonic() - started > 4


@pytest.mark.parametrize("lines, level", [
    (["id:35:initdefault:"], "5"),
    (["id:7:initdefault:", "i2:2:initdefault:"], "7"),
    (["id:s9:initdefault:", "~~:S:wait:/sbin/sulogin"], "S"),
])
def test_the_default_is_the_highest_level_of_the_first_entry(system, lines, level):
    system.table(*lines)
    system.boot()
    system.wait_for_title(f"init [{level}]")


@pytest.mark.parametrize("lines, messages", [
    ([], []),
    (["id::initdefault:", "i2:2:initdefault:"], []),
    (["id:3x:initdefault:"], ["Initdefault level 'X' is invalid"]),
])
def test_without_a_usable_default_the_operator_is_asked(system, lines, messages):
    system.table(*lines)
    system.boot()
    system.wait_for_console(PROMPT)
    assert system.log == messages
    system.type(b"4\n")
    system.wait_for_log("Entering runlevel: 4")


def test_the_prompt_comes_again_until_the_answer_is_a_level(system):
    system.boot()
    for count, keys in enumerate([b"34\n", b"\n", b"x\n", b"\x04", b"3\x04"], start=1):
        system.wait_for_console(PROMPT, count)
        system.type(keys)
    system.wait_for_console(PROMPT, 6)
    system.wait_for(lambda: system.signal(signal.SIGALRM) or system.console.count(PROMPT) > 6,
                    "the prompt after an interruption")
    system.type(b"s\n")
    system.pid_of("sulogin")
    assert system.log == ["No inittab file found"]


def test_a_console_at_its_end_means_single_user(system):
    system.boot(env={"CONSOLE": "/dev/null"})
    system.pid_of("sulogin")


def test_a_console_that_hangs_up_at_the_prompt_means_single_user(system):
    far_end, line = os.openpty()
    system.boot(env={"CONSOLE": f"/proc/1/fd/{line}"}, pass_fds=[line])
    os.close(line)
    with open(far_end, "rb", buffering=0) as screen:
        os.set_blocking(far_end, False)
        system.wait_for(lambda: b"runlevel" in (screen.read(4096) or b""), "the prompt")
    system.pid_of("sulogin")
