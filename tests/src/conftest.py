"""Runs `install` and `test` for the tests of this folder."""

import ctypes
import os
import re
import shlex

import pytest

PR_SET_SECUREBITS = 28
SECBIT_NOROOT = 1


def renounce_privileges():
    """Root keeps its files, but the next program is held to their permissions like anybody else."""
    if os.geteuid() == 0:
        assert ctypes.CDLL(None).prctl(PR_SET_SECUREBITS, ctypes.c_ulong(SECBIT_NOROOT)) == 0


@pytest.fixture
def install(build, scratch):
    """Runs a line of words in the scratch directory. The result has `outcome`: the exit status,
    the standard output, and the standard error without the program's name before each message."""

    def run(words, unprivileged=False, **options):
        if unprivileged:
            options["preexec_fn"] = renounce_privileges
        result = build.run("install", *shlex.split(words), **options)
        errors = result.stderr.replace(str(build.program("install")), "install")
        lines = [line.removeprefix("install: ") for line in errors.splitlines()]
        result.outcome = (result.returncode, result.stdout, "\n".join(lines))
        return result

    return run


@pytest.fixture
def condition(build):
    """Runs `test` on a list or a line of words: True, False, or the message of an error."""

    def run(words, **options):
        result = build.run("test", *(shlex.split(words) if isinstance(words, str) else words),
                           **options)
        assert not result.stdout
        if result.returncode == 2:
            return re.fullmatch(r"\S*test: (.*)\n", result.stderr)[1]
        assert result.stderr == ""
        return {0: True, 1: False}[result.returncode]
    return run
