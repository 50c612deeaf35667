"""Tells the tests which build they are about, and skips those that cannot apply to it."""

import os
from pathlib import Path

import pytest

from support.build import Build
from support.machine import Machine


def pytest_addoption(parser):
    parser.addoption("--build-dir", type=Path, default=Path(__file__).parents[1] / "build/release")
    parser.addoption("--emulator", default="", help="the command that runs a foreign program")
    parser.addoption("--kernel", type=Path, help="what the tests in tests/kernels boot")
    parser.addoption("--sanitized", action="store_true", help="the build has the sanitizers")


def pytest_runtest_setup(item):
    unmet = {
        "root": os.geteuid() != 0,
        "native": item.config.option.emulator,
        "unsanitized": item.config.option.sanitized,
    }
    for marker in item.iter_markers():
        if unmet.get(marker.name):
            pytest.skip(f"{marker.name} only: {marker.args[0]}")


@pytest.fixture(scope="session")
def build(pytestconfig):
    option = pytestconfig.option
    return Build(option.build_dir.resolve(), tuple(option.emulator.split()), option.sanitized)


def open_up(directory):
    """Lets pytest remove a tree in which a test has closed directories to their owner."""
    directory.chmod(0o700)
    for entry in directory.iterdir():
        if not entry.is_symlink() and entry.is_dir():
            open_up(entry)


@pytest.fixture
def scratch(tmp_path, monkeypatch):
    """A new, empty working directory, with umask 022."""
    monkeypatch.chdir(tmp_path)
    previous = os.umask(0o022)
    yield tmp_path
    os.umask(previous)
    open_up(tmp_path)


@pytest.fixture
def machine(build):
    """A throw-away machine that has not been started."""
    if build.emulator:
        pytest.skip("native only: the machine has no emulator inside")
    with Machine(build) as made:
        yield made
