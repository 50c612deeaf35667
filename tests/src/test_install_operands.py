"""install's operand forms: what ends up where, what is backed up, and what is refused."""

import os

import pytest

from support.tree import DIR, Link, make_tree, mode_of, read_tree

TREE = {
    "a": "A", "b": "B",
    "d": DIR, "d/a": "old",
    "e": DIR, "e/a": "other", "e/a~": "tilde",
    "to_a": Link("a"), "to_d": Link("d"), "dangling": Link("nowhere"),
}
MISSING = ": No such file or directory"


def created(*names):
    return "".join(f"install: creating directory '{name}'\n" for name in names)


@pytest.mark.parametrize("words, output, changes", [
    ("a new", "'a' -> 'new'\n", {"new": "A"}),
    ("a b", "removed 'b'\n'a' -> 'b'\n", {"b": "A"}),
    ("to_a new", "'to_a' -> 'new'\n", {"new": "A"}),
    ("/dev/null new", "'/dev/null' -> 'new'\n", {"new": ""}),
    ("b to_a", "removed 'to_a'\n'b' -> 'to_a'\n", {"to_a": "B"}),
    ("a to_a", "removed 'to_a'\n'a' -> 'to_a'\n", {"to_a": "A"}),
    ("a dangling", "removed 'dangling'\n'a' -> 'dangling'\n", {"dangling": "A"}),
    ("-T a to_d", "removed 'to_d'\n'a' -> 'to_d'\n", {"to_d": "A"}),
    ("b to_d", "'b' -> 'to_d/b'\n", {"d/b": "B"}),
    ("b e/a~ d//", "'b' -> 'd/b'\n'e/a~' -> 'd/a~'\n", {"d/b": "B", "d/a~": "tilde"}),
    ("b -t d", "'b' -> 'd/b'\n", {"d/b": "B"}),
    ("-b a b", "'a' -> 'b' (backup: 'b~')\n", {"b": "A", "b~": "B"}),
    ("-- a -x", "'a' -> '-x'\n", {"-x": "A"}),
    ("-d x/y d ./e/z/", created("x", "x/y", "./e/z/"), {"x": DIR, "x/y": DIR, "e/z": DIR}),
    ("-D a to_d/x/y", created("to_d/x") + "'a' -> 'to_d/x/y'\n", {"d/x": DIR, "d/x/y": "A"}),
    ("-D -t x/y a b", created("x", "x/y") + "'a' -> 'x/y/a'\n'b' -> 'x/y/b'\n",
     {"x": DIR, "x/y": DIR, "x/y/a": "A", "x/y/b": "B"}),
])
def test_each_form_does_and_tells_what_it_should(install, words, output, changes):
    make_tree(TREE)
    assert install("-v " + words).outcome == (0, output, "")
    assert read_tree() == TREE | changes


@pytest.mark.parametrize("words, message, changes", [
    ("missing b d", "cannot stat 'missing'" + MISSING, {"d/b": "B"}),
    ("-p missing b d", "cannot stat 'missing'" + MISSING, {"d/b": "B"}),
    ("e b d", "omitting directory 'e'", {"d/b": "B"}),
    ("a missing/x", "cannot create regular file 'missing/x'" + MISSING, {}),
    ("-T a new/", "cannot create regular file 'new/': Not a directory", {}),
    ("-bT a d", "cannot overwrite directory 'd' with non-directory", {}),
    ("-d a/x/y new", "cannot create directory 'a': Not a directory", {"new": DIR}),
    ("-d a", "cannot create directory 'a': File exists", {}),
    ("-DT a x/../b/y/z", "cannot create directory x/../b: Not a directory", {"x": DIR}),
    ("a ./a", "'a' and './a' are the same file", {}),
    ("-b to_a a", "'to_a' and 'a' are the same file", {}),
    ("to_a to_a", "'to_a' and 'to_a' are the same file", {}),
    ("-T to_d/a to_d", "'to_d/a' and 'to_d' are the same file", {}),
    ("-b e/a~ e/a", "backing up 'e/a' would destroy source;  'e/a~' not copied", {}),
    ("-b ./e/a~ e/a", "backing up 'e/a' would destroy source;  './e/a~' not copied", {}),
    ("a e/a d", "will not overwrite just-created 'd/a' with 'e/a'", {"d/a": "A"}),
    ("-b e/a~ a d", "cannot backup 'd/a': File exists", {"d/a~": "tilde"}),
])
def test_a_refused_operand_costs_nothing_and_stops_no_other(install, words, message, changes):
    make_tree(TREE)
    assert install(words).outcome == (1, "", message)
    assert read_tree() == TREE | changes


@pytest.mark.parametrize("words, env, changes", [
    ("a", {"SIMPLE_BACKUP_SUFFIX": ".env"}, {}),
    ("-b a", {"SIMPLE_BACKUP_SUFFIX": ".env"}, {"d/a.env": "old"}),
    ("-S .opt a", {"SIMPLE_BACKUP_SUFFIX": ".env"}, {"d/a.opt": "old"}),
    ("-S '' a", {"SIMPLE_BACKUP_SUFFIX": ".env"}, {"d/a~": "old"}),
    ("-b a", {"SIMPLE_BACKUP_SUFFIX": ".d/../../b"}, {"d/a~": "old"}),
    ("-b a", {"VERSION_CONTROL": "t"}, {"d/a.~1~": "old"}),
    ("--backup=off -b a", {"VERSION_CONTROL": "t"}, {}),
    ("--backup=numbered e/a a", {}, {"d/a.~1~": "old", "d/a.~2~": "other"}),
])
def test_options_and_environment_choose_the_backup(install, words, env, changes):
    make_tree(TREE | {"d/a.d": DIR})
    assert install(words + " d", env=env).outcome == (0, "", "")
    assert read_tree() == TREE | {"d/a.d": DIR, "d/a": "A"} | changes


def test_a_backup_spares_the_file_that_the_source_links_to(install):
    tree = {"f": "old", "f~": "precious", "link": Link("f~")}
    make_tree(tree)
    assert install("-b link f").outcome == (
        1, "", "backing up 'f' would destroy source;  'link' not copied")
    assert read_tree() == tree


def test_a_numbered_backup_never_replaces_an_earlier_one(install):
    long = "n" * 254
    tree = {"a": "A", "d": DIR, "d/a": "old", "d/a.~1~": "older", long: "old", long + "~": "older"}
    make_tree(tree)
    os.chmod("d", 0o300)
    for dest in "d/a", long:
        result = install(f"--backup=numbered a {dest}", unprivileged=True)
        assert result.outcome == (1, "", f"cannot backup '{dest}': File exists")
    os.chmod("d", 0o700)
    assert read_tree() == tree


def test_an_unreadable_source_does_not_cost_the_destination(install):
    make_tree(TREE)
    os.chmod("a", 0)
    assert install("a b", unprivileged=True).outcome == (
        1, "", "cannot open 'a' for reading: Permission denied")
    os.chmod("a", 0o600)
    assert read_tree() == TREE


def test_a_failed_copy_puts_the_backup_back(install):
    make_tree(TREE)
    assert install("-bv /proc/self/mem b").outcome == (
        1, "'/proc/self/mem' -> 'b' (backup: 'b~')\n'b~' -> 'b' (unbackup)\n",
        "error reading '/proc/self/mem': Input/output error")
    assert read_tree() == TREE


@pytest.mark.parametrize("words, after", [("", 0o755), ("-m 750", 0o2750), ("-m g+x", 0o2710)])
def test_an_existing_directory_gets_the_bits_that_the_mode_names(install, words, after):
    os.mkdir("d")
    os.chmod("d", 0o2700)
    assert install(f"-dv {words} d").outcome == (0, "", "")
    assert mode_of("d") == after


@pytest.mark.parametrize("start_mode", [0o700, 0o300], ids=["readable", "needs a worker"])
def test_relative_names_always_start_in_the_working_directory(install, scratch, start_mode):
    make_tree({"a": "A", "b": "B"})
    os.chmod(".", start_mode)
    made = install(f"-dv p/q {scratch}/r/s t/u v/w", unprivileged=True)
    copied = install(f"-Dv -t {scratch}/x/y {scratch}/a b", unprivileged=True)
    refused = install("-DT a p/../b/c/d", unprivileged=True)
    os.chmod(".", 0o700)

    assert made.outcome == (
        0, created("p", "p/q", scratch / "r", scratch / "r/s", "t", "t/u", "v", "v/w"), "")
    assert copied.outcome == (
        0, created(scratch / "x", scratch / "x/y")
        + f"'{scratch}/a' -> '{scratch}/x/y/a'\n'b' -> '{scratch}/x/y/b'\n", "")
    assert refused.outcome == (1, "", "cannot create directory p/../b: Not a directory")
    directories = dict.fromkeys("p p/q r r/s t t/u v v/w x x/y".split(), DIR)
    assert read_tree() == directories | {"a": "A", "b": "B", "x/y/a": "A", "x/y/b": "B"}
