"""init as the client, in a machine whose FIFO the test itself reads."""

import contextlib
import os

import pytest

from init.system import SET_ENV, SET_LEVEL, request

USAGE = "Usage: init {-e VAR[=VAL] | [-t SECONDS] {0|1|2|3|4|5|6|S|s|Q|q|A|a|B|b|C|c|U|u}}\n"
TOO_LARGE = "init: -e option data too large\n"
TIMEOUT = "init: timeout opening/writing control channel /run/initctl\n"


@pytest.fixture
def channel(machine):
    """The place of the FIFO, in a machine without an init."""
    machine.start("sleep", "infinity")
    return machine.path("/run/initctl")


@pytest.fixture
def fifo(channel):
    os.mkfifo(channel)
    with open(os.open(channel, os.O_RDWR | os.O_NONBLOCK), "r+b", buffering=0) as opened:
        yield opened


def outcome(machine, *words):
    result = machine.run("/sbin/init", *words)
    return result.returncode, result.stderr


def test_each_command_line_becomes_one_request(machine, fifo):
    for words, expected in [
        ("6", request(SET_LEVEL, ord("6"), 5)),
        ("-t 10 q", request(SET_LEVEL, ord("q"), 10)),
        ("-t abc 9", request(SET_LEVEL, ord("9"), 0)),
        ("-t -3 U", request(SET_LEVEL, ord("U"), -3)),
        ("-t 99999999999 s", request(SET_LEVEL, ord("s"), 2**31 - 1)),
        ("-t 9 -e INIT_A=1 -e INIT_B", request(SET_ENV, strings=b"INIT_A=1\0INIT_B")),
        ("-e " + "x" * 366, request(SET_ENV, strings=b"x" * 366)),
    ]:
        assert outcome(machine, *words.split()) == (0, ""), words
        assert fifo.read(1000) == expected, words


def test_a_bad_command_line_sends_nothing(machine, fifo):
    for words, message in [
        ([], USAGE),
        ([""], USAGE),
        (["33"], USAGE),
        (["x"], USAGE),
        (["2", "3"], USAGE),
        (["-e", "INIT_A=1", "3"], USAGE),
        (["-x", "3"], "/sbin/init: invalid option -- 'x'\n" + USAGE),
        (["-e", "x" * 367], TOO_LARGE),
        (["-e", "x" * 200, "-e", "x" * 166], TOO_LARGE),
    ]:
        assert outcome(machine, *words) == (1, message), words
    assert fifo.read(1000) is None


def test_only_the_super_user_may_run_it(machine, fifo):
    for words in ("3", "--init"):
        result = machine.run("unshare", "--user", "/sbin/init", words)
        assert (result.returncode, result.stderr) == (1, "init: must be superuser.\n")
    assert fifo.read(1000) is None


def test_a_channel_that_is_missing_or_refuses_the_write_is_a_failure(machine, channel):
    assert outcome(machine, "3") == (1, "init: /run/initctl: No such file or directory\n")
    channel.symlink_to("/dev/full")
    assert outcome(machine, "3") == (1, "init: /run/initctl: No space left on device\n")


def test_a_fifo_that_nobody_opens_times_out(machine, channel):
    os.mkfifo(channel)
    assert outcome(machine, "3") == (1, TIMEOUT)


def test_a_fifo_that_nobody_empties_times_out(machine, fifo):
    with contextlib.suppress(BlockingIOError):
        while True:
            os.write(fifo.fileno(), bytes(4096))
    assert outcome(machine, "3") == (1, TIMEOUT)
