"""Tells the tests of this folder which kernel to boot, and shows the console when one fails."""

import pytest


@pytest.fixture(scope="session")
def kernel(pytestconfig):
    assert pytestconfig.option.kernel, "needs --kernel; scripts/check shows how these tests are run"
    return pytestconfig.option.kernel.resolve()


@pytest.fixture(autouse=True)
def console_of_a_failure(request):
    """What a test prints is shown only when it fails."""
    guest = request.getfixturevalue("guest") if "guest" in request.fixturenames else None
    yield
    if guest:
        print(guest.console)
