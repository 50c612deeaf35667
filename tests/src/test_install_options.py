"""install's command line: what it refuses, what it warns of, and what it says about itself."""

import os

import pytest

from support.tree import DIR, Link, make_script, make_tree, mode_of, owner_of, read_tree

TREE = {"a": "A", "b": "B", "d": DIR, "loop": Link("loop")}
TRY = "\nTry 'install --help' for more information."
MISSING = ": No such file or directory"
BACKUP_KINDS = """
Valid arguments are:
  - 'none', 'off'
  - 'simple', 'never'
  - 'existing', 'nil'
  - 'numbered', 't'"""


@pytest.mark.parametrize("words, message", [
    ("", "missing file operand" + TRY),
    ("-d", "missing file operand" + TRY),
    ("-t d", "missing file operand" + TRY),
    ("-m bad", "missing file operand" + TRY),
    ("a", "missing destination file operand after 'a'" + TRY),
    ("-T a b d", "extra operand 'd'" + TRY),
    ("-x a b", "invalid option -- 'x'" + TRY),
    ("a b -m", "option requires an argument -- 'm'" + TRY),
    ("--preserv a b", "option '--preserv' is ambiguous; possibilities: '--preserve-timestamps'"
     " '--preserve-context'" + TRY),
    ("-t d -t d a", "multiple target directories specified"),
    ("-ds -t d", "the strip option may not be used when installing a directory"),
    ("-d -t missing x", "target directory not allowed when installing a directory"),
    ("-T -t d a b x", "cannot combine --target-directory (-t) and --no-target-directory (-T)"),
    ("-t missing a", "failed to access 'missing'" + MISSING),
    ("-D -t '' loop", "failed to access ''" + MISSING),
    ("-D -t b a", "target 'b' is not a directory"),
    ("a a b", "target 'b' is not a directory"),
    ("a b missing", "target 'missing' is not a directory"),
    ("-D a missing/", "target 'missing/' is not a directory" + MISSING),
    ("a ''", "target '' is not a directory" + MISSING),
    ("a b/", "failed to access 'b/': Not a directory"),
    ("-D a b/x/y", "failed to access 'b/x/y': Not a directory"),
    ("a loop", "failed to access 'loop': Too many levels of symbolic links"),
    ("-m 8 -Cp a b", "invalid mode '8'"),
    ("-Cps a b", "options --compare (-C) and --preserve-timestamps are mutually exclusive" + TRY),
    ("-Cs a b", "options --compare (-C) and --strip are mutually exclusive" + TRY),
    ("--backup=n", "ambiguous argument 'n' for 'backup type'" + BACKUP_KINDS + TRY),
    ("-o 0day a b", "invalid user '0day'"),
    ("-g 0day a b", "invalid group '0day'"),
    ("-o 1k a b", "invalid user '1k'"),
    ("-o -1 -g -1 a b", "invalid user '-1'"),
    ("-o '' a b", "invalid user ''"),
    ("-o 4294967295 -m 4755 a b", "invalid user '4294967295'"),
    ("-g 0xffffffff -d x", "invalid group '0xffffffff'"),
    ("-g 4294967296 -d x", "invalid group '4294967296'"),
])
def test_the_first_fault_ends_the_run_before_anything_changes(install, words, message):
    make_tree(TREE)
    assert install(words).outcome == (1, "", message)
    assert read_tree() == TREE


def test_version_control_matters_only_when_backups_are_wanted(install):
    make_tree(TREE)
    env = {"VERSION_CONTROL": "bad"}
    assert install("a b", env=env).outcome == (0, "", "")
    assert install("-b a b", env=env).outcome == (
        1, "", "invalid argument 'bad' for '$VERSION_CONTROL'" + BACKUP_KINDS + TRY)


@pytest.mark.parametrize("words, warning", [
    ("-c", ""),
    ("--strip-program=missing",
     "WARNING: ignoring --strip-program option as -s option was not specified"),
    ("-C -m 1755",
     "the --compare (-C) option is ignored when you specify a mode with non-permission bits"),
    ("-Z --context", ""),
    ("--context=x", "warning: ignoring --context; it requires an SELinux-enabled kernel"),
    ("--preserve-c -Z", "WARNING: ignoring --preserve-context; this kernel is not SELinux-enabled"),
])
def test_an_option_that_cannot_apply_is_at_most_a_warning(install, words, warning):
    if "context" in words + warning and os.path.exists("/sys/fs/selinux/enforce"):
        pytest.skip("this kernel has SELinux")
    make_tree(TREE)
    assert install(f"a b {words}").outcome == (0, "", warning)
    assert read_tree() == TREE | {"b": "A"}


@pytest.mark.parametrize("words, file_mode, directory_mode", [
    ("", 0o755, 0o755),
    ("-m 666", 0o666, 0o666),
    ("--mode=0", 0, 0),
    ("-m 1 -m 7711", 0o7711, 0o7711),
    ("-m +w", 0o222, 0o222),
    ("-m u=rw,a+X,g+s", 0o2600, 0o2711),
])
def test_the_mode_is_exact_whatever_the_umask(install, words, file_mode, directory_mode):
    make_tree(TREE)
    assert install(f"{words} a file", umask=0o777).outcome == (0, "", "")
    assert install(f"{words} -d parent/dir", umask=0o777).outcome == (0, "", "")
    assert (mode_of("file"), mode_of("parent/dir")) == (file_mode, directory_mode)
    assert mode_of("parent") == 0o755


@pytest.mark.root("gives files away")
@pytest.mark.parametrize("words, owner", [
    ("-o daemon", (1, 0)),
    ("--group=daemon", (0, 1)),
    ("--owner 010 -g 0x1F", (8, 31)),
    ("-o 4294967294", (4294967294, 0)),
])
def test_owners_are_names_or_numbers_and_cost_no_set_id_bit(install, words, owner):
    make_tree(TREE)
    assert install(f"{words} -m 6755 a file").outcome == (0, "", "")
    assert install(f"{words} -m 6755 -d parent/dir").outcome == (0, "", "")
    for name in "file", "parent/dir":
        assert (owner_of(name), mode_of(name)) == (owner, 0o6755)
    assert owner_of("parent") == (0, 0)


def test_help_and_version_go_to_standard_output(install):
    status, text, errors = install("a --help --no-such-option").outcome
    assert (status, errors) == (0, "")
    assert text.startswith("Usage: install [OPTION]... [-T] SOURCE DEST\n  or:  install ")
    assert "translation of install" in text
    assert text.endswith("or available locally via: info '(plinthkit) install invocation'\n")

    status, text, errors = install("--version").outcome
    assert (status, errors) == (0, "")
    assert text.startswith("install (QEB plinthkit) 8.23\n")
    assert text.splitlines()[-1].startswith("Written by ")


@pytest.mark.parametrize("words", ["--version", "-v a b", "-vd x"])
def test_lost_output_is_a_failure(install, words):
    make_tree(TREE)
    with open("/dev/full", "w") as full:
        result = install(words, stdout=full)
    assert result.outcome == (1, None, "write error: No space left on device")


def test_output_lost_before_the_strip_program_runs_is_still_a_failure(install):
    make_tree(TREE)
    make_script("strip", "")
    with open("/dev/full", "w") as full:
        result = install("-sv --strip-program=./strip a b", stdout=full)
    assert result.outcome == (1, None, "write error")
