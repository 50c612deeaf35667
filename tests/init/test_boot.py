"""From the kernel's call to the first level, directly or by way of single user."""

import pytest

from init.system import IDLE

STAGES = (
    "l3:3:wait:note level 3",
    "bw::bootwait:note bootwait",
    "si:5:sysinit:note sysinit",
)


def test_the_stages_come_in_order_and_a_boot_entry_holds_none_up(system):
    system.table("id:3:initdefault:", "b::boot:sleep infinity", *STAGES)
    system.boot()
    system.wait_for_log(IDLE)
    assert system.notes == ["sysinit", "bootwait", "level 3"]
    system.order("4")
    assert system.messages == ["Entering runlevel: 3", IDLE, "Switching to runlevel: 4"]
    system.pid_of("sleep")


@pytest.mark.parametrize("arguments, level", [
    ("", "2"),
    ("-z 5 3", "3"),
    ("4 -z 5", "4"),
    ("2 s", "S"),
    ("-s", "S"),
    ("3 single", "S"),
    ("single 4", "4"),
    ("-ab 33 quiet --init -z", "2"),
])
def test_boot_arguments_choose_the_level_and_leave_no_trace(system, arguments, level):
    system.table("id:2:initdefault:")
    system.boot(*arguments.split())
    system.wait_for_title(f"init [{level}]")


@pytest.mark.parametrize("arguments", ["-b auto", "emergency -a"])
def test_the_emergency_shell_ends_before_the_table_is_read(system, arguments):
    system.boot(*arguments.split())
    shell = system.pid_of("sulogin")
    system.wait_for_title("init boot")
    system.table("id:2:initdefault:", "x:2:wait:note $AUTOBOOT")
    system.kill(shell)
    system.wait_for_log(IDLE)
    assert system.notes == ["sulogin", "YES"]


def test_any_process_can_be_told_to_take_the_role(system):
    system.table("id:2:initdefault:")
    system.start("sh", "-c", "/sbin/init -i; exit")
    system.wait_for_log("Entering runlevel: 2")


def test_a_title_is_cut_to_the_room_that_the_arguments_had(system):
    system.table("id:2:initdefault:")
    system.start("bash", "-c", "exec -a 1234567 /sbin/init")
    system.wait_for_title("init [2")


def test_the_boot_entries_wait_until_single_user_is_left(system):
    system.boot_into("S", "id:3:initdefault:", *STAGES)
    system.kill(system.pid_of("sulogin"))
    assert system.wait_for_notes(4) == ["sysinit", "sulogin", "bootwait", "level 3"]

    system.order("S")
    system.kill(system.pid_of("sulogin"))
    assert system.wait_for_notes(6)[4:] == ["sulogin", "level 3"]
    assert [text for text in system.messages if text != IDLE] == [
        "Entering runlevel: 3", "Going single user", "Entering runlevel: 3"]
