"""skullcell: the changes of shape and the laser, with their real pauses."""

import time

from tools.cell import TRAPPED, Cell, bryl, picture

NO_BRYLS = "NO BRYLS!"
POWERFUL = "He is trapped, but powerful!"
CYBERNETIC = "Cybernetic Bryl In Skullcell"

REBUILDING = [
    ("WE CAN REBUILD HIM", "(..)", "-||-", " /\\ "),
    ("WE HAVE THE TECHNOLOGY", "(.o)", "-||-", " /\\ "),
    ("WE HAVE THE CABABILITY TO MAKE THE WORLD'S FIRST CYBERNETIC BRYL", "(.o)", "-||=", " /\\ "),
    ("BRYL WILL BE THAT BRYL", "(,o)", "-||=", " /\\ "),
    ("BETTER, STRONGER, FASTER", "(,o)", "-||=", " /L "),
    ("HE IS BRYL, BUT HE HAS A LASER GUN", "(,*)", "-||=", " /L "),
    (CYBERNETIC, "(,*)", "-||=", " /L "),
]


def cow(face):
    return ["        (__)", f"        {face}", "  /------\\/ ", " / |    ||  ", "*  /\\---/\\  ",
            "   ~~   ~~  "]


def cthulhu(face):
    return ["\\||/", face, "//\\\\", "|  |"]


def cyborg(face, legs):
    return ["\\||/", face, "-||=", legs]


def test_the_shapes_take_turns_and_resume_their_animations(build):
    with Cell(build) as cell:
        cell.rests_at(picture(bryl(0)))
        started = time.monotonic()
        for key, name, body, next_body in [
            ("s", "Cow", cow("(oo)"), cow("(.o)")),
            ("S", "Cthulhu", cthulhu("(..)"), cthulhu("(.o)")),
            ("s", "Quib", ["X"], ["X"]),
            ("s", "Cow", cow("(oo)"), cow("(Oo)")),
        ]:
            title = f"{name} In Skullcell"
            cell.type(key)
            cell.shows(picture(body, title=title, popup=NO_BRYLS))
            cell.rests_at(picture(body, title=title))
            cell.type("h")
            cell.rests_at(picture(next_body, title=title, popup=NO_BRYLS))
        assert time.monotonic() - started >= 8

        cell.type("e")
        cell.rests_at(picture(bryl(0)))
        cell.type("h")
        cell.rests_at(picture(bryl(2), popup=TRAPPED))


def test_the_figure_is_rebuilt_once_and_then_fires(build):
    with Cell(build) as cell:
        cell.rests_at(picture(bryl(0)))
        started = time.monotonic()
        cell.type("c")
        for title, *body in REBUILDING:
            cell.shows(picture(["\\||/", *body], title=title))
        assert time.monotonic() - started >= 6

        for face, legs in [("(;*)", " |\\,"), ("(^*)", " |L "), ("(;*)", " /L "), ("(,*)", " /L ")]:
            cell.type("x")
            cell.rests_at(picture(cyborg(face, legs), title=CYBERNETIC))

        # The second shot is from the right border, and goes through it.
        for keys, body, column, beam_to in [
            ("c", cyborg("(,o)", " |\\,"), 1, 78),
            ("l" * 74 + "c", cyborg("(,o)", " /L "), 75, 79),
        ]:
            scene = dict(at=(1, column), title=CYBERNETIC, popup=POWERFUL)
            cell.type(keys)
            cell.shows(picture(body, beam_to=beam_to, **scene))
            cell.rests_at(picture(body, **scene))

        cell.type("l")
        cell.rests_at(picture(cyborg("(;*)", " |\\,"), (1, 75), CYBERNETIC, TRAPPED))

        # A new shape is rebuilt again, and the wide cow is first pulled in and then shrunk.
        cell.type("s")
        cell.rests_at(picture(cow("(oo)"), at=(1, 67), title="Cow In Skullcell"))
        cell.type("c")
        cell.shows(picture(bryl(0), at=(1, 67), title="WE CAN REBUILD HIM"))


def test_an_interrupt_is_answered_during_a_pause_and_does_not_shorten_it(build):
    size = (12, 30)  # Too narrow for the last caption, which loses its end.
    with Cell(build, size) as cell:
        cell.rests_at(picture(bryl(0), size=size))
        started = time.monotonic()
        cell.type("c")
        cell.shows(picture(bryl(0), title="WE CAN REBUILD HIM", size=size))
        cell.type("\x03")
        for title, *body in REBUILDING[-2:]:
            cell.shows(picture(["\\||/", *body], title=title, popup=TRAPPED, size=size))
        assert time.monotonic() - started >= 6

        cell.type("ec")
        cell.shows(picture(bryl(0), title="WE CAN REBUILD HIM", size=size))
