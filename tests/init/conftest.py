"""Gives the tests of init a machine that has not been booted."""

import pytest

from init.system import System


@pytest.fixture
def system(build):
    with System(build) as made:
        yield made
