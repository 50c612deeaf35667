"""skullcell: moves, the popup, signals and the loss of the terminal."""

import subprocess
import termios

import pytest

from support.build import DEADLINE_SECONDS, wait_until
from tools.cell import TRAPPED, Cell, bryl, picture

DOWN, UP, LEFT, RIGHT = "\033[B", "\033[A", "\033[D", "\033[C"


@pytest.fixture
def cell(build):
    with Cell(build) as running:
        running.rests_at(picture(bryl(0)))
        yield running


def test_the_figure_starts_in_the_corner_of_a_titled_border(build):
    with Cell(build, size=(7, 30)) as cell:
        cell.rests_at([
            r"┌─── [Bryl In Skullcell] ────┐",
            r"│\||/                        │",
            r"│(..)                        │",
            r"│-||-                        │",
            r"│ /\                         │",
            r"│                            │",
            r"└────────────────────────────┘",
        ])


def test_every_key_animates_and_some_move(cell):
    walk = [
        ("n", 2, 2), ("j", 3, 2), ("l", 3, 3), ("u", 2, 4), ("b", 3, 3), ("h", 3, 2), ("k", 2, 2),
        (DOWN, 3, 2), (RIGHT, 3, 3), (UP, 2, 3), (LEFT, 2, 2),
        ("\x02", 3, 2), ("\x05", 3, 3), ("\x04", 3, 2),
        ("x", 3, 2), ("\xff", 3, 2), ("e", 3, 2), ("y", 2, 1),
    ]
    for count, (key, *place) in enumerate(walk, 1):
        cell.type(key)
        cell.rests_at(picture(bryl(0 if key == "e" else count), at=place))


@pytest.mark.parametrize("keys, place", [
    ("jh", (2, 1)),
    ("lk", (1, 2)),
    ("y", (1, 1)),
    ("l" * 75, (1, 75)),
    ("j" * 19, (19, 1)),
], ids=["left", "top", "corner", "right", "bottom"])
def test_the_border_stops_the_figure_and_raises_the_popup_until_the_next_key(cell, keys, place):
    cell.type(keys[:-1])
    cell.rests_at(picture(bryl(len(keys) - 1), at=place))
    cell.type(keys[-1])
    cell.rests_at(picture(bryl(len(keys)), at=place, popup=TRAPPED))
    cell.type("x")
    cell.rests_at(picture(bryl(len(keys) + 1), at=place))


def test_q_only_protests(cell):
    cell.type("q")
    cell.rests_at(picture(bryl(1), popup="GET HIM OUT!!!"))
    cell.type("h")
    cell.rests_at(picture(bryl(2), popup=TRAPPED))


def test_an_interrupt_raises_the_popup_and_is_no_key(cell):
    for count in (0, 1):
        cell.type("\x03")
        cell.rests_at(picture(bryl(count), popup=TRAPPED))
        cell.type("x")
        cell.rests_at(picture(bryl(count + 1)))


def test_a_key_that_curses_has_read_ahead_is_not_held_back(cell):
    cell.type("\033l")
    cell.rests_at(picture(bryl(2), at=(1, 2)))


def test_a_shrunken_terminal_pulls_the_figure_in_at_its_next_move(cell):
    def face_at(row, column, face):
        wait_until(lambda: cell.look()[row].startswith(face, column), f"{face} in row {row}")

    cell.type("j" * 16)
    cell.rests_at(picture(bryl(16), at=(17, 1)))
    cell.resize((20, 80))
    face_at(18, 1, "(oO)")  # Curses reports the new size as a key.
    cell.type("l")
    face_at(16, 2, "(Oo)")


def test_the_end_of_input_ends_the_program_and_restores_the_terminal(build):
    with Cell(build, stdin=subprocess.DEVNULL) as cell:
        assert cell.process.wait(DEADLINE_SECONDS) == 1
        local_modes = termios.tcgetattr(cell.slave)[3]
        assert local_modes & termios.ECHO and local_modes & termios.ICANON


def test_a_hang_up_ends_the_program(cell):
    cell.terminal.close()
    assert cell.process.wait(DEADLINE_SECONDS) == 1
