"""Re-execution: the state that goes across, and what happens when it or the attempt is broken."""

import os
import textwrap

import pytest

from init.system import IDLE

FAILED = "Attempt to re-exec failed"

# More than a pipe holds.
BALLAST = [f"{number}:9:off:{'x' * 127}" for number in range(600)]


def test_the_new_image_goes_on_with_the_same_processes(system):
    system.boot_into("2", *BALLAST, "si::sysinit:note sysinit", "o:23:wait:note once",
                     "s:23:respawn:serve s", "l:4:once:note $PREVLEVEL$RUNLEVEL")
    pid = system.pid_of("s")
    system.order("3")
    system.path("/etc/inittab").unlink()
    for _ in range(2):
        system.reexec()
    system.wait_for_title("init [3]")
    system.wait_for(lambda: system.processes() == {pid: "s"}, "the writer's end")
    system.wait_for_descriptors(10)

    system.kill(pid)
    again = system.pid_of("s")
    assert b"RUNLEVEL=3\0" in system.proc(f"{again}/environ").read_bytes()
    assert system.notes == ["sysinit", "once", "s", "s"]


def test_the_stream_keeps_its_format(system):
    system.boot_into("2", "p::powerfail:+halt now", "f:23:wait:false", "d:A:wait:serve d")
    system.wait_for_log(IDLE)
    system.order("3")
    system.order("A")
    pid = system.pid_of("d")
    version, *lines = system.saved_state().splitlines()
    assert version.startswith("12567362VER@(#) init 2.88 ")
    assert lines == [
        "-RL3", "-TL3", "-PL2", "-SI0", "-WR1", "-WU1", "-ST7", "-DB1",
        "RECp", "LEVS0123456789", "FL XD", "PID0", "EXS0", "AC powerfail", "CMD+halt now", "EOR",
        "RECf", "LEV23", "FL XD", "PID2", "EXS256", "AC wait", "CMDfalse", "EOR",
        "RECd", "LEVA", "FL RU", "FL DE", "FL XD", "FL WT", f"PID{pid}", "EXS0", "AC wait",
        "CMDserve d", "EOR",
        "END"]


def test_it_is_refused_during_the_boot_and_above_level_6(system):
    system.table("si::sysinit:serve si")
    system.boot("7")
    system.order("u")
    system.kill(system.pid_of("si"))
    system.wait_for_title("init [7]")
    system.order("u")
    assert system.log.count("Trying to re-exec init") == 2
    assert "reloading" not in system.console


def test_a_process_that_ends_during_the_hand_over_is_not_missed(system):
    system.boot_into("2", "s:2:respawn:serve s")
    pid = system.pid_of("s")
    system.path("/sbin/init").rename(system.path("/sbin/renamed"))
    system.write("/sbin/init", textwrap.dedent(f"""\
        #!/usr/bin/python3 -IS
        import os
        os.kill({pid}, 9)
        os.waitid(os.P_PID, {pid}, os.WEXITED | os.WNOWAIT)
        os.execv("/sbin/renamed", ["/sbin/renamed", "--init"])
        """), 0o755)
    system.reexec()
    successor = system.pid_of("s", other_than=pid)
    assert sorted(os.listdir(system.proc(f"{successor}/fd"))) == ["0", "1", "2"]

    system.path("/sbin/init").unlink()
    system.reexec()  # From the file that this image came from.


@pytest.mark.parametrize("call", ["pipe2", "clone", "execve"])
def test_a_failed_attempt_leaves_nothing_behind_and_requests_are_heard(system, call):
    system.boot_into("2", *BALLAST, "s:2:respawn:serve s")
    pid = system.pid_of("s")
    with system.traced("-e", f"inject={call}:error=ENOMEM"):
        system.reexec(FAILED)
    system.wait_for(lambda: system.processes() == {pid: "s"}, "the writer's end")
    system.wait_for_descriptors(10)
    assert "reloading" not in system.console
    system.kill(pid)
    system.pid_of("s")


def take_over(system, state, before=""):
    system.write("/etc/state", state)
    system.start("bash", "-c", f"{before}\nexec /sbin/init 11</etc/state")


def entry(name, *lines):
    return "\n".join([f"REC{name}", "LEV3", *lines, f"CMDserve {name}", "EOR\n"])


HEADER = "12567362VERx\n-RL3\n-TL3\n-PL2\n-DB1\n"
SOUND, LATE = entry("a", "AC respawn"), entry("b", "AC respawn")


@pytest.mark.parametrize("rest, services", [
    ("-ZZ1\n" + SOUND + "-LW1\n\n" + entry("b", "ZZZ1", "FL ZZ", "AC respawn") + "END\n", "ab"),
    ("-SI4294967293\n-STjunk\n-WR\n" + SOUND + entry("b", "PIDx", "EXS", "AC once"), "ab"),
    (SOUND + entry("b", "AC Respawn") + entry("c") + "END\n", "a"),
    (SOUND + LATE[:-4], "a"),
    (SOUND + entry("b", "-RL5", "AC respawn") + "END\n", "a"),
    (SOUND + "LEV3\n" + LATE + "END\n", "a"),
    (SOUND + f"REC{'x' * 999}\nLEV{'9' * 999}\nFL {'x' * 999}\nCMD{'x' * 999}\nEOR\n" + LATE, "ab"),
], ids=["unknown keys", "bad numbers", "bad actions", "cut", "setting in an entry",
        "field outside an entry", "long values"])
def test_a_damaged_state_keeps_what_came_before_the_damage(system, rest, services):
    take_over(system, HEADER + rest)
    system.settle()
    system.wait_for_title("init [3]")
    expected = {system.pid_of(name): name for name in services}
    assert system.processes() == expected


@pytest.mark.parametrize("state, boots", [
    ("12567363VERx\n-RL3\nEND\n", True),
    ("1256", True),
    ("12567362-RL3\nEND\n", False),
])
def test_a_stream_that_is_no_saved_state_sets_nothing(system, state, boots):
    system.table("id:S:initdefault:")
    take_over(system, state, "export CONSOLE=/dev/null")
    system.settle()
    system.wait_for_title("init [S]")
    assert system.path("/run/utmp").exists() == boots
    assert system.proc("1/fd/11").exists()


def test_a_pid_that_names_no_group_of_ours_is_never_signalled(system):
    lost = "".join(entry(pid, "FL RU", f"PID{pid}", "AC once") for pid in (1, 0, -2))
    system.table()
    take_over(system, HEADER + lost + "END\n", "sleep 1d &")
    assert system.pid_of("sleep") == 2
    system.order("q", grace=0)
    assert system.processes() == {2: "sleep"}
    assert "Pid 1 [id 1] seems to hang" in system.console
    assert "Sending processes" not in system.console
