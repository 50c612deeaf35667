"""How the lines of /etc/inittab become the table, seen through the state that init hands over."""

import os
import re

import pytest

FALLBACK = "~~:S:wait:/sbin/sulogin"


def table_of(system):
    pattern = r"^REC(.*)\nLEV(.*)\n(?:FL .*\n)*PID.*\nEXS.*\nAC (.*)\nCMD(.*)\nEOR$"
    return [":".join(fields) for fields in re.findall(pattern, system.saved_state(), re.M)]


def complaints(system):
    return [text for text in system.messages if text.startswith("/etc/inittab")]


def test_sound_lines_get_their_defaults_and_their_place(system):
    system.write("/etc/inittab", "\n".join([
        "# a comment", "", " \t# another", " \t",
        " \t1:345:RESPAWN:/sbin/getty 38400 tty1",
        "a::Off:x:y: z ",
        "si:2:sysinit:true",
        "b:S:boot:true",
        "bw::bootwait:true",
        "k::kbrequest:x",
        "p2:3:ctrlaltdel:x",
        "~~:3s4:once:",
        "~~:3:once:+x",
        "p1::powerfail:x",
        "full:34567890ABC:off:" + "x" * 127,
    ]))
    system.boot("2")
    system.wait_for_title("init [2]")
    assert complaints(system) == []
    assert table_of(system) == [
        "p2:3:ctrlaltdel:x",
        "p1:S0123456789:powerfail:x",
        "1:345:respawn:/sbin/getty 38400 tty1",
        "a:0123456789:off:x:y: z ",
        "si:#:sysinit:true",
        "b:*:boot:true",
        "bw:*:bootwait:true",
        "k:0123456789:kbrequest:x",
        "~~:3S4:once:",
        "~~:3:once:+x",
        "full:34567890ABC:off:" + "x" * 127,
    ]


def test_a_bad_line_gets_one_message_and_is_left_out(system):
    cases = [
        (":3:once:x", "missing id field"),
        ("x:3:respawn", "missing process field"),
        ("x:3", "missing action field"),
        (":3::x", "missing action field"),
        ("abc", "missing action field"),
        ("abcd", "id field too long (max 4 characters)"),
        ("abcde:3:once:x", "id field too long (max 4 characters)"),
        ("abcde:012345678901:once:x", "rlevel field too long (max 11 characters)"),
        ("x:3:once:" + "x" * 128, "process field too long (max 127 characters)"),
        ("x:3:" + "x" * 33 + ":" + "x" * 128, "action field too long"),
        ("x:3:respawn :x", "respawn : unknown action field"),
        ("x:3:%s%n:x", "%s%n: unknown action field"),
        ("good:3:once:second", 'duplicate ID field "good"'),
        ("x:3\0:once:x", "missing action field"),
    ]
    system.boot_into("2", "# line 1", "good:3:once:first", *dict(cases), "last:3:once:x")
    assert complaints(system) == [
        f"/etc/inittab[{number}]: {message}" for number, (_, message) in enumerate(cases, start=3)]
    assert table_of(system) == ["good:3:once:first", "last:3:once:x", FALLBACK]


def test_the_tail_of_a_long_line_is_never_a_line_of_its_own(system):
    tail = "evil:3:once:x"
    system.boot_into(
        "2",
        "#".ljust(255, "-") + tail,
        " " * 300 + "# an indented comment",
        "a:3:once:".ljust(255, "x") + tail,
        " " * 255 + tail,
        "b:3:once:fits".rjust(255),
        "bad")
    assert complaints(system) == [
        "/etc/inittab[3]: process field too long (max 127 characters)",
        "/etc/inittab[4]: line too long (max 255 characters)",
        "/etc/inittab[6]: missing action field",
    ]
    assert table_of(system) == ["b:3:once:fits", FALLBACK]


@pytest.mark.parametrize("make", [None, os.mkfifo, os.mkdir], ids=["missing", "fifo", "directory"])
def test_without_a_file_the_table_is_the_single_user_login(system, make):
    if make:
        make(system.path("/etc/inittab"))
    system.boot("2")
    system.wait_for_log("No inittab file found")
    system.wait_for_title("init [2]")
    assert table_of(system) == [FALLBACK]
