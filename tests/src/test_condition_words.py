"""test: the grammar, strings and integers, and the program's start and end."""

import os
import re
import subprocess

import pytest

from support.build import readelf

DEEPEST_GROUP = 4096


@pytest.mark.parametrize("words, answer", [
    ("", False),
    ("''", False),
    *[(word, True) for word in "x -n -z ! ( ) -a ] --help --version".split()],
    ("! x", False),
    ("! ''", True),
    ("! !", False),
    ("x ]", "missing argument after ']'"),
    ("( x", "missing argument after 'x'"),
    ("-nn x", "missing argument after 'x'"),
    ("-q x", "-q: unary operator expected"),
    ("! = !", True),
    ("( = )", False),
    ("-n = -n", True),
    ("! ! x", True),
    ("! -z x", True),
    ("( ! )", True),
    ("( '' )", False),
    ("x -a ''", False),
    ("'' -o x", True),
    ("a b c", "b: binary operator expected"),
    ("a < b", "<: binary operator expected"),
    ("! ( x )", False),
    ("! ! = x", True),
    ("! '' -a ''", True),
    ("( -n x )", True),
    ("( -n ) )", True),
    ("( ! x )", False),
    ("( a b )", "missing argument after ')'"),
    ("a = b c", "extra argument 'c'"),
])
def test_up_to_four_words_mean_what_their_number_says(condition, words, answer):
    assert condition(words) == answer


@pytest.mark.parametrize("words, answer", [
    ("x -o '' -a ''", True),
    ("'' -a x -o x", True),
    ("( x -o '' ) -a ''", False),
    ("! '' -a '' -a x", False),
    ("! ! ! ! ! x", False),
    ("- -a -long -a !x", True),
    ("-z = -z -a -n x", True),
    ("( a -a b )", True),
    ("( ) ) -a x", True),
    ("( ! a = b ) -a x", True),
    ("( a = a -a b = c )", False),
    ("( ( a = a ) )", True),
    ("( ! x -a '' ) -a x", True),
    ("x -a x -a y =", "extra argument '='"),
    ("x -a x -a -l y =", "-l: unary operator expected"),
    ("'' -a 1 -eq z", "invalid integer 'z'"),
    ("x -o 1 -eq z", "invalid integer 'z'"),
    ("a b c d e", "extra argument 'b'"),
    ("x -a x -a -q", "-q: unary operator expected"),
    ("x -a !", "missing argument after '!'"),
    ("x -a -h", "missing argument after '-h'"),
    ("x -a x -o", "missing argument after '-o'"),
    ("x -a x -a (", "missing argument after '('"),
    ("( a = a -a x", "')' expected"),
    ("( = ( -a x", "')' expected, found ("),
    # Scripts may rely on these two refusals: a group ends at the first ")" within reach,
    ("( ( a ) )", "missing argument after ')'"),
    # and "-l" looks beyond the end of its group.
    ("( a = -l )", "')' expected"),
])
def test_longer_lists_follow_the_general_grammar(condition, words, answer):
    assert condition(words) == answer


def test_nesting_is_refused_before_it_overflows_the_stack(condition):
    def nested(depth):
        return ["("] * depth + "a = a -a b".split() + [")"] * depth

    assert condition(nested(DEEPEST_GROUP)) is True
    assert condition(nested(DEEPEST_GROUP + 1)) == "memory exhausted"
    assert condition(["("] * 150_000) == "memory exhausted"
    assert condition("( x ) -a " * 2 * DEEPEST_GROUP + "! " * 100_000 + "x") is True


@pytest.mark.parametrize("words, answer", [
    ("-n ''", False),
    ("-z ''", True),
    ("-z ' '", False),
    ("a == a", True),
    ("a = A", False),
    ("1 = 01", False),
    ("a != a", False),
    ("a != ab", True),
    ("-o x", False),
    ("-o x -o x", True),
    ("-l abc -eq 3", True),
    ("10 -eq -l abcdefghij", True),
    ("-l '' -eq 0", True),
    ("-l é -gt -l e", True),
    ("abc = -l abc", True),
    ("-l abc != 3", True),
    ("-l = -l", True),
    ("1 -eq -l", "invalid integer '-l'"),
    ("a -nt -l", False),
    ("a -nt -l b", "-nt does not accept -l"),
    ("-l a -ot b", "-ot does not accept -l"),
    ("a -ef -l b", "-ef does not accept -l"),
    ("x -eq y", "invalid integer 'x'"),
    ("1 -eq '1\n'", r"invalid integer '1\n'"),
    *[(f"'{word}' -eq 1", f"invalid integer '{word}'")
      for word in ["", " ", "-", "+", "+-1", "--1", "- 1", "1 1", "1a", "0x10", "1.5", "1e3"]],
])
def test_strings_and_lengths_compare_and_what_is_no_integer_is_refused(condition, words, answer):
    assert condition(words) == answer


LESS, EQUAL, GREATER = {"-lt", "-le", "-ne"}, {"-le", "-eq", "-ge"}, {"-ne", "-ge", "-gt"}


@pytest.mark.parametrize("left, right, relations", [
    ("007", "+7", EQUAL),
    ("-00", "0", EQUAL),
    (" \t12 \t", "12", EQUAL),
    ("9 ", "10", LESS),
    ("-5", "3", LESS),
    ("-1", "-0", LESS),
    ("1", "0", GREATER),
    ("-99", "-100", GREATER),
    ("-012", "-13", GREATER),
    ("18446744073709551617", "1", GREATER),
    ("9" * 99 + "8", "9" * 100, LESS),
])
def test_integers_of_any_length_compare_exactly(condition, left, right, relations):
    assert {word for word in LESS | GREATER | EQUAL if condition([left, word, right])} == relations


@pytest.mark.native("the emulator chooses the name")
def test_a_message_opens_with_the_very_word_that_started_the_program(build):
    result = subprocess.run(["a/.libs/lt-[", "x", "]"], executable=build.program("test"),
                            env=build.environment(LC_ALL="C.UTF-8"), capture_output=True)
    assert result.stderr.decode() == "a/.libs/lt-[: missing argument after ‘]’\n"


def test_closed_streams_do_not_change_the_answer(condition):
    assert condition("x", preexec_fn=lambda: os.closerange(0, 3)) is True


@pytest.mark.native("the tracer would see the emulator")
def test_standard_output_that_cannot_be_closed_is_an_error(condition, scratch):
    output = scratch / "output"
    strace = ["strace", "-o", "trace", "-P", output, "-e", "inject=close:error=EIO"]
    with output.open("w") as file:
        assert condition("x", stdout=file, under=strace) == "write error: Input/output error"


@pytest.mark.unsanitized("the sanitizers bring libraries of their own")
def test_it_loads_nothing_but_the_system_library(build):
    dynamic = readelf(build.program("test"), "--dynamic")
    assert re.findall(r"\[(lib.*)\]", dynamic) == ["libc.so.6"]
