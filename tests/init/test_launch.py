"""When entries are started, and what their processes find."""

import pytest

from init.system import IDLE

THROTTLED = 'Id "fast" respawning too fast: disabled for 5 minutes'

# A stand-in that notes its arguments so that their borders show.
SHOW = "printf '<%s>' \"$@\" >>/tmp/notes; echo >>/tmp/notes"


def run_in_turn(system, *commands):
    system.script("/sbin/show", SHOW)
    system.table(*(f"{number}:2:wait:{command}" for number, command in enumerate(commands)))
    system.boot("2")
    system.wait_for_log(IDLE)


def test_a_command_is_split_into_words_unless_it_needs_the_shell(system):
    system.write("/sbin/bare", SHOW, 0o755)
    cases = {
        " show \ta  b ": "<a><b>",
        "+/sbin/show plus": "<plus>",
        "show a #b c": "<a><>",
        "show a#b c": "<a>",
        "show " + " ".join("abcdefghijklmno"): "".join(f"<{word}>" for word in "abcdefghijklm"),
        "show 'a  b' $RUNLEVEL #c": "<a  b><2>",
        "show one; show never": "<one>",
        "bare a #b": "<a>",
    }
    run_in_turn(system, *cases)
    assert system.notes == list(cases.values())


def test_what_cannot_be_executed_is_reported_and_passed(system):
    run_in_turn(system, "missing a", "/etc/passwd", "", " \t", "#show", "show last")
    assert system.messages[1:-1] == [
        f'cannot execute "{name}"' for name in ("missing", "/etc/passwd", "", "", "")]
    assert system.notes == ["<last>"]


def test_the_initscript_starts_everything_except_in_single_user(system):
    system.write("/etc/initscript", SHOW)
    system.boot_into("2", "a:2:wait:+x  $y", "b:S:respawn:serve plainly")
    system.wait_for_log(IDLE)
    system.order("S")
    assert system.wait_for_notes(2) == ["<a><2><wait><x  $y>", "plainly"]


def test_a_waiting_entry_holds_back_those_behind_it(system):
    system.boot_into("2", "a:2:once:serve a", "b:2:wait:serve b", "c:2:once:serve c", "d:2:off:x")
    first, gate = system.pid_of("a"), system.pid_of("b")
    assert sorted(system.processes()) == [first, gate]
    system.kill(gate)
    system.pid_of("c")


def test_a_one_shot_entry_runs_again_only_after_a_level_without_it(system):
    system.boot_into("2", "a:23:wait:note $PREVLEVEL$RUNLEVEL")
    for level in "343":
        system.wait_for(lambda: not system.processes(), "the entry's end")
        system.order(level)
    assert system.wait_for_notes(2) == ["N2", "43"]


def test_a_child_starts_clean_in_a_session_of_its_own(system):
    long_name = "/dev/" + "./" * 20 + "console"
    system.boot_into("2", "s:3:respawn:sleep 1d", env={"PATH": "/nowhere", "CONSOLE": long_name})
    system.order("3")
    pid = system.pid_of("sleep")
    variables = system.proc(f"{pid}/environ").read_text().split("\0")
    assert [each for each in variables if "SAN_OPTIONS" not in each] == [
        "PATH=/sbin:/usr/sbin:/bin:/usr/bin", "SELINUX_INIT=NO", f"CONSOLE={long_name}",
        "SHELL=/bin/sh", "RUNLEVEL=3", "PREVLEVEL=2", "CONSOLE=/dev/./././././././././",
        "INIT_VERSION=statorun-2.88", ""]
    status = system.proc(f"{pid}/status").read_text()
    for line in ("Umask:\t0022", f"NSsid:\t{pid}", "SigBlk:\t" + "0" * 16, "SigIgn:\t" + "0" * 16):
        assert f"{line}\n" in status
    descriptors = {fd.name: str(fd.readlink()) for fd in system.proc(f"{pid}/fd").iterdir()}
    assert descriptors == dict.fromkeys("012", "/dev/console")


def test_an_awaited_process_of_the_boot_owns_the_console(system):
    system.table("si::sysinit:sleep 1d", "a:2:wait:sleep 2d")
    system.boot("2")
    system.pid_of("sleep")
    system.type(b"\x03")
    system.wait_for_title("init [2]")
    pid = system.pid_of("sleep")
    assert system.proc(f"{pid}/stat").read_text().split()[6] == "0", "a controlling terminal"


@pytest.mark.root("only the real super-user can take a terminal from another session")
def test_what_a_boot_script_leaves_behind_gets_no_hangup(system):
    system.script("/etc/rc", "sleep 1d &")
    system.boot_into("2", "si::sysinit:/etc/rc")
    system.pid_of("sleep")


@pytest.mark.parametrize("line, messages", [
    ("si::sysinit:sleep 1d", ["can't open /tmp"]),
    ("a:2:once:sleep 1d", ["Entering runlevel: 2", "open(/tmp): Is a directory"]),
])
def test_without_a_console_the_standard_descriptors_lead_nowhere(system, line, messages):
    system.table(line)
    system.boot("2", env={"CONSOLE": "/tmp"})
    pid = system.pid_of("sleep")
    assert [str(system.proc(f"{pid}/fd/{fd}").readlink()) for fd in "012"] == ["/dev/null"] * 3
    assert system.log == ["can't open /tmp", *messages]


def test_an_entry_that_respawns_too_fast_rests_until_the_table_is_read_again(system):
    system.boot_into("2", "fast:2:respawn:note start")
    system.wait_for_log(THROTTLED)
    system.settle()
    assert (len(system.notes), system.processes()) == (10, {})
    system.order("q")
    system.wait_for_log(THROTTLED, 2)
    assert len(system.notes) == 20


def test_a_failed_fork_is_tried_again(system):
    system.boot_into("2", "s:3:once:serve s")
    with system.traced("-e", "inject=clone:error=EAGAIN:when=1"):
        system.order("3")
    system.pid_of("s")
    assert system.log.count("cannot fork, retry..") == 1
