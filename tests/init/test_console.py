"""Which device is the console, what goes to it and to the log, and how its modes are reset."""

import signal
import termios
import tty

from init.system import SET_LEVEL, request

IUTF8 = 0o40000


def test_each_message_goes_where_it_belongs(system):
    system.boot_into("2", "s:2:respawn:serve s")
    system.order("q")
    system.wait_for_console("initrequest.\r\r\n", 2)
    # The terminal adds a carriage return of its own to each newline.
    assert system.console == "".join(f"\rINIT: {text}\r\r\n" for text in [
        "version 2.88 booting", "Entering runlevel: 2", *["got unimplemented initrequest."] * 2])
    assert system.messages == ["Entering runlevel: 2", "Re-reading inittab"]
    assert system.raw_log[0].startswith("<30>") and " init: " in system.raw_log[0]


def test_the_console_is_chosen_anew_for_each_request(system):
    system.boot_into("2", env={"CONSOLE": "/tmp/late"})
    system.wait_for_console("Entering runlevel: 2")
    system.write("/tmp/late", "")
    system.order("q")
    system.wait_for(lambda: system.read("/tmp/late"), "output on the new console")


def test_process_1_never_gains_a_controlling_terminal(system):
    system.boot_into("2")
    session, terminal = system.proc("1/stat").read_text().split(") ")[1].split()[3:5]
    assert (session, terminal) == ("1", "0")


def test_a_console_that_cannot_be_written_does_not_hold_the_boot_up(system):
    system.boot_into("2", env={"CONSOLE": "/tmp"})
    assert system.messages[:2] == ["can't open /tmp", "Entering runlevel: 2"]


def disorder(system):
    tty.setraw(system.terminal)
    modes = termios.tcgetattr(system.terminal)
    modes[tty.IFLAG] = IUTF8 | termios.INLCR
    modes[tty.CFLAG] |= termios.CSTOPB | termios.CRTSCTS
    modes[tty.ISPEED] = modes[tty.OSPEED] = termios.B9600
    modes[tty.CC][termios.VERASE] = modes[tty.CC][termios.VEOL] = b"x"
    termios.tcsetattr(system.terminal, termios.TCSANOW, modes)


def is_plain(system):
    return termios.tcgetattr(system.terminal)[tty.LFLAG] & termios.ICANON


def test_a_reset_keeps_the_line_and_nothing_else(system):
    disorder(system)
    system.boot_into("2")
    *flags, _, _, characters = termios.tcgetattr(system.terminal)
    t = termios
    assert flags == [
        IUTF8 | t.IGNPAR | t.ICRNL | t.IXON | t.IXANY,
        t.OPOST | t.ONLCR,
        t.B9600 | t.CS8 | t.CSTOPB | t.CREAD | t.HUPCL | t.CLOCAL,
        t.ISIG | t.ICANON | t.ECHO | t.ECHOCTL | t.ECHOPRT | t.ECHOKE,
    ]
    keys = (t.VINTR, t.VQUIT, t.VERASE, t.VKILL, t.VEOF, t.VSUSP, t.VEOL)
    assert b"".join(characters[key] for key in keys) == b"\x03\x1c\x7f\x15\x04\x1a\0"


def test_the_modes_are_reset_on_the_way_down_only(system):
    system.boot_into("2", "s:S:respawn:serve s")
    for level, reset in [("3", False), ("1", True), ("S", True), ("q", False), ("6", True)]:
        disorder(system)
        system.send(request(SET_LEVEL, ord(level)))
        system.settle()
        assert bool(is_plain(system)) == reset, level
    disorder(system)
    system.signal(signal.SIGHUP)
    system.wait_for(lambda: is_plain(system), "the reset after SIGHUP")
