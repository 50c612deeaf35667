"""The plug-in static.so, loaded by idmap-host, over a user database of the test's own."""

import pytest

from support.build import run_captured

# Bulky's entry is many times the size that the system suggests for a buffer.
DATABASE = {
    "nsswitch.conf": "passwd: files\ngroup: files\n",
    "passwd": "alice:x:1201:1301::/:/bin/sh\n"
              f"bulky:x:1202:1302:{'long name ' * 10000}:/:/bin/sh\n",
    "group": "own:x:1301:\nred:x:1401:alice,bulky\ngreen:x:1402:other\nblue:x:1403:alice\n",
}
STATIC_SECTION = ["a@REALM=alice", "b@REALM=bulky", "g@REALM=ghost"]

BIND_DATABASE = 'for name in *; do mount --bind "$name" "/etc/$name" || exit; done; exec "$@"'

UNTOUCHED = "uid=77777 gid=77777"
MAPPED = "static_getpwnam: name '{}' mapped to '{}'\n".format
NOT_FOUND = "static_getpwnam: name '{}' not found\n".format


@pytest.fixture
def host(build, scratch):
    """Asks the host one question: (its answer, what the plug-in logged)."""
    for name, text in DATABASE.items():
        (scratch / name).write_text(text)

    def ask(*question, under=()):
        result = run_captured(
            ["unshare", "--map-root-user", "--mount", "sh", "-c", BIND_DATABASE, "sh", *under,
             *build.emulator, build.directory / "tests/idmap-static/idmap-host",
             build.directory / "lib/static.so", *map(str, question), *STATIC_SECTION],
            env=build.environment(LSAN_OPTIONS=f"detect_leaks={0 if under else 1}"))
        assert result.returncode == 0, result.stderr
        return result.stdout.rstrip("\n"), result.stderr
    return ask


def test_the_table_is_filled_before_any_call(host):
    assert host("table") == ("static null set null null null null set\n"
                             "the entry point returns this table", "")


@pytest.mark.parametrize("question, mechanism, principal, answer", [
    ("ids", "krb5", "a@REALM", "0 uid=1201 gid=1301"),
    ("ids", "spkm3", "a@REALM", "0 uid=1201 gid=1301"),
    ("groups=3", "krb5", "a@REALM", "0 count=3 1301 1401 1403"),
    ("groups=9", "spkm3", "a@REALM", "0 count=3 1301 1401 1403"),
    ("groups=2", "krb5", "a@REALM", "-34 count=3"),
    ("ids", "krb5", "b@REALM", "0 uid=1202 gid=1302"),
    ("groups=9", "krb5", "b@REALM", "0 count=2 1302 1401"),
])
def test_a_principal_translates_to_its_local_user(host, question, mechanism, principal, answer):
    assert host(question, 0, mechanism, principal) == (answer, "")


@pytest.mark.parametrize("mechanism, principal, result", [
    ("krb5i", "a@REALM", -22),
    ("krb", "a@REALM", -22),
    ("", "a@REALM", -22),
    ("krb5", "alice", -2),
])
def test_strangers_are_refused_in_silence(host, mechanism, principal, result):
    assert host("ids", 9, mechanism, principal) == (f"{result} {UNTOUCHED}", "")
    assert host("groups=9", 9, mechanism, principal) == (f"{result} count=9", "")


@pytest.mark.parametrize("verbosity, log", [
    (-1, ""),
    (0, NOT_FOUND("ghost")),
    (3, NOT_FOUND("ghost")),
    (4, MAPPED("g@REALM", "ghost") + NOT_FOUND("ghost")),
])
def test_a_missing_user_is_logged_as_the_verbosity_allows(host, verbosity, log):
    assert host("ids", verbosity, "krb5", "g@REALM") == (f"-2 {UNTOUCHED}", log)


@pytest.mark.native("the emulator answers an interrupted call itself")
@pytest.mark.parametrize("fault, answer, log", [
    ("error=EINTR:when=1..2", "0 uid=1201 gid=1301", ""),
    ("error=EIO", f"-5 {UNTOUCHED}", NOT_FOUND("alice")),
])
def test_only_an_interrupted_lookup_is_repeated(host, fault, answer, log):
    strace = ["strace", "-o", "/dev/null", "-P", "/etc/passwd", "-e", f"inject=openat:{fault}"]
    assert host("ids", 0, "krb5", "a@REALM", under=strace) == (answer, log)


@pytest.mark.native("the limit would hit the emulator")
@pytest.mark.unsanitized("they need more address space than the limit leaves")
def test_an_endless_entry_exhausts_memory_and_leaves_the_host_alive(host, scratch):
    (scratch / "passwd").unlink()
    (scratch / "passwd").symlink_to("/dev/zero")
    limit = ["prlimit", f"--as={64 << 20}"]
    assert host("ids", 0, "krb5", "a@REALM", under=limit) == (f"-12 {UNTOUCHED}", "")
