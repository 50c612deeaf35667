"""What ships, seen as files: what each loads, how it is hardened, and where it is staged."""

import os
import re
import stat
import subprocess

import pytest

from support.build import readelf

pytestmark = pytest.mark.unsanitized("they bring libraries of their own, and do not ship")

# The shared libraries that each deliverable loads besides the C library.
LIBRARIES = {
    "bin/init": {"selinux"},
    "bin/install": {"selinux", "acl", "attr"},
    "bin/test": set(),
    "bin/tolvar-utmp": set(),
    "bin/poolfeed": set(),
    "bin/skullcell": {"panel", "ncurses", "tinfo"},
    "lib/static.so": set(),
}

# Exceptions, `new`, guarded statics and run-time types, in their mangled names.
CXX_RUNTIME = re.compile(r"__cxa_throw|_ZSt\d+__throw|__gxx_personality|_Unwind_"
                         r"|_Zn[wa][jm]|__cxa_guard|__cxxabiv1")


@pytest.fixture(scope="module")
def settings(build):
    cache = (build.directory / "CMakeCache.txt").read_text()
    return dict(re.findall(r"^(\w+):\w+=(.*)$", cache, re.MULTILINE))


@pytest.fixture(scope="module")
def left_out(settings):
    """The outside libraries that this build does without."""
    return {name for name in ("selinux", "acl", "attr", "curses")
            if settings[f"PLINTHKIT_WITH_{name.upper()}"].upper() in ("OFF", "FALSE", "NO", "0")}


@pytest.fixture(params=LIBRARIES)
def deliverable(request, left_out):
    if request.param == "bin/skullcell" and "curses" in left_out:
        pytest.skip("not built without curses")
    return request.param


def test_it_loads_only_the_libraries_that_it_uses(build, deliverable, left_out):
    dynamic = readelf(build.directory / deliverable, "--dynamic")
    needed = set(re.findall(r"\(NEEDED\).*\[lib(.*)\.so", dynamic))
    assert needed == {"c"} | LIBRARIES[deliverable] - left_out
    assert not re.search("RPATH|RUNPATH", dynamic)


def test_it_carries_no_cxx_runtime(build, deliverable):
    symbols = readelf(build.directory / deliverable, "--syms")
    assert "'.symtab'" in symbols
    assert not list(filter(CXX_RUNTIME.search, symbols.splitlines()))


def test_it_is_position_independent_and_its_relocations_end_up_read_only(build, deliverable):
    headers = readelf(build.directory / deliverable, "--file-header", "--segments", "--dynamic")
    assert re.search(r"Type: +DYN", headers) and "TEXTREL" not in headers
    assert "GNU_RELRO" in headers and "BIND_NOW" in headers
    assert "RWE" not in headers


def test_the_plug_in_has_its_name_and_exports_only_its_entry_point_and_table(build):
    listing = readelf(build.directory / "lib/static.so", "--dynamic", "--dyn-syms")
    assert "soname: [static.so]" in listing
    assert set(re.findall(r"(\w+) +(?:GLOBAL|WEAK|UNIQUE) +\w+ +\d+ (\S+)", listing)) == {
        ("FUNC", "libquorvel_plugin_init"), ("OBJECT", "static_trans")}


@pytest.mark.parametrize("options", [[], ["--strip"]], ids=["as built", "stripped"])
def test_staging_puts_each_deliverable_in_its_place_and_nothing_else(build, settings, left_out,
                                                                     scratch, options):
    subprocess.run([settings["CMAKE_COMMAND"], "--install", build.directory, *options],
                   env=os.environ | {"DESTDIR": str(scratch)}, check=True)
    expected = {
        "sbin/init": "-rwxr-xr-x",
        "usr/bin/install": "-rwxr-xr-x",
        "usr/bin/test": "-rwxr-xr-x",
        "usr/bin/tolvar-utmp": "-rwxr-xr-x",
        "usr/bin/poolfeed": "-rwxr-xr-x",
        "usr/bin/skullcell": "-rwxr-xr-x",
        f"usr/{settings['CMAKE_INSTALL_LIBDIR']}/libquorvel/static.so": "-rw-r--r--",
    }
    if "curses" in left_out:
        del expected["usr/bin/skullcell"]
    assert expected == {str(path.relative_to(scratch)): stat.filemode(path.lstat().st_mode)
                        for path in scratch.rglob("*") if not path.is_dir()}
    for name in expected:
        assert (".symtab" in readelf(name, "--sections")) == ("--strip" not in options), name
