"""init and install under a real kernel that enforces policy.cil."""

import subprocess
from pathlib import Path

import pytest

from support.guest import base_system, booted

QEMU = "qemu-system-x86_64 -m 256"
LIBRARIES = "/lib/x86_64-linux-gnu"
INITTAB = """\
id:2:initdefault:
si::sysinit:agent mount proc /proc
ag:2:respawn:agent
"""
HALT_MESSAGE = "Unable to load SELinux Policy. Machine is in enforcing mode. Halting now."

UNRULED = "system_u:object_r:tmpfs_t:s0"
BY_RULE = "rule_u:object_r:bin_t:s0:c0"
TYPE_BY_RULE = "system_u:object_r:bin_t:s0"
CHOSEN = "other_u:object_r:chosen_t:s0:c1"
OF_SOURCE = "other_u:object_r:etc_t:s0:c1"


@pytest.fixture(scope="module")
def guest(build, kernel, tmp_path_factory):
    folder = tmp_path_factory.mktemp("guest")
    subprocess.run(["secilc", "--policyvers=33", Path(__file__).with_name("policy.cil")],
                   cwd=folder, check=True)
    root = base_system(build, LIBRARIES, INITTAB)
    root.add_program("/bin/engine", build.directory / "tests/kernels/engine")
    root.add_file("/etc/selinux/config", "SELINUX=enforcing\nSELINUXTYPE=own\n")
    for place in "policy/policy.33", "contexts/files/file_contexts":
        root.add_file(f"/etc/selinux/own/{place}", (folder / Path(place).name).read_bytes())
    root.add_directory("/usr")
    root.add_symlink("/programs", "usr/bin")
    with booted(QEMU, kernel, root, folder, "security=selinux") as guest:
        yield guest


@pytest.fixture
def usr(guest):
    """Runs a command in a new /usr with `source`, and with `bin` and `etc` still unlabelled."""
    def run(command):
        return guest.run("cd", "/usr", *command.split())

    guest.output("mount", "tmpfs", "/usr")
    guest.output("install", "-d", "/usr/bin", "/usr/etc")
    guest.output("install", "/etc/inittab", "/usr/source")
    guest.output("set-label", "/usr/source", OF_SOURCE)
    return run


def labels(guest, names):
    return {name: guest.output("label", f"/usr/{name}") for name in names}


def test_init_loads_the_policy_and_executes_itself_again(guest):
    assert guest.read("/sys/fs/selinux/enforce") == b"1"
    assert guest.read("/proc/1/attr/current") == b"system_u:system_r:init_t:s0\0"
    assert b"SELINUX_INIT=YES" in guest.read("/proc/1/environ").split(b"\0")
    assert guest.console.count("booting") == 1


def test_without_a_policy_an_enforcing_machine_halts(build, kernel, tmp_path):
    root = base_system(build, LIBRARIES, INITTAB)
    with booted(QEMU, kernel, root, tmp_path, "security=selinux enforcing=1") as guest:
        guest.expect(HALT_MESSAGE, "Attempted to kill init! exitcode=0x00000100")
        assert "booting" not in guest.console


def test_without_a_policy_a_permissive_machine_boots(build, kernel, tmp_path):
    root = base_system(build, LIBRARIES, INITTAB)
    with booted(QEMU, kernel, root, tmp_path, "security=selinux enforcing=0") as guest:
        guest.expect("Entering runlevel: 2")
        assert b"SELINUX_INIT" not in guest.read("/proc/1/environ")


@pytest.mark.parametrize("arguments, expected", [
    ("source /usr/bin/new", {"bin/new": BY_RULE}),
    ("source bin/new", {"bin/new": BY_RULE}),
    ("source /programs/new", {"bin/new": BY_RULE}),
    ("source /etc/../usr/bin/new", {"bin/new": BY_RULE}),
    ("source /usr/bin/exempt", {"bin/exempt": UNRULED}),
    ("source /usr/new", {"new": UNRULED}),
    ("-Z source /usr/bin/new", {"bin/new": TYPE_BY_RULE}),
    ("-Z source etc/../bin/new", {"bin/new": TYPE_BY_RULE}),
    ("--context source /usr/etc/new", {"etc/new": "system_u:object_r:etc_t:s0"}),
    ("-Z source /usr/new", {"new": UNRULED}),
    (f"--context={CHOSEN} source /usr/bin/new", {"bin/new": CHOSEN}),
    (f"--context={CHOSEN} -D source bin/a/new", {"bin/a": CHOSEN, "bin/a/new": CHOSEN}),
    (f"--context={CHOSEN} -d bin/a/b", {"bin": UNRULED, "bin/a": CHOSEN, "bin/a/b": CHOSEN}),
    ("--preserve-context source /usr/bin/new", {"bin/new": OF_SOURCE}),
])
def test_install_labels_what_it_makes(guest, usr, arguments, expected):
    assert usr(f"install {arguments}") == (0, "")
    assert labels(guest, expected) == expected


@pytest.mark.parametrize("options, label", [("-Z", UNRULED), (f"-Z --context={CHOSEN}", CHOSEN)])
def test_a_file_without_a_rule_does_not_get_the_label_of_the_one_before(guest, usr, options, label):
    usr("install source exempt")
    assert usr(f"install {options} source exempt /usr/bin") == (0, "")
    expected = {"bin/source": TYPE_BY_RULE, "bin/exempt": label}
    assert labels(guest, expected) == expected


@pytest.mark.parametrize("options, old_label, copied, label", [
    ("--preserve-context", OF_SOURCE, False, OF_SOURCE),
    ("--preserve-context", CHOSEN, True, OF_SOURCE),
    ("", CHOSEN, False, BY_RULE),
])
def test_compare_minds_the_label(guest, usr, options, old_label, copied, label):
    usr(f"install --context={old_label} source bin/old")
    before = guest.status("/usr/bin/old")
    assert usr(f"install -C {options} source /usr/bin/old") == (0, "")
    assert (guest.status("/usr/bin/old").inode != before.inode) == copied
    assert guest.output("label", "/usr/bin/old") == label


@pytest.mark.parametrize("options, message", [
    ("--context=no:such:context",
     "failed to set default file creation context to 'no:such:context': Invalid argument"),
    ("--preserve-context -Z", "cannot set target context and preserve it"),
])
def test_a_context_that_cannot_be_had_installs_nothing(usr, options, message):
    assert usr(f"install {options} source bin/new") == (1, f"install: {message}\n")
    assert usr("test -e bin/new").status == 1


def test_a_label_that_the_policy_forbids_is_only_a_warning(guest, usr):
    assert usr("install source /usr/bin/sealed") == (
        0, "install: warning: /usr/bin/sealed: failed to change context to "
           "rule_u:object_r:sealed_t:s0:c0: Permission denied\n")
    assert guest.output("label", "/usr/bin/sealed") == UNRULED


def make_tree(guest, top):
    """One of each kind of file, all labelled CHOSEN. The link leads out of the tree."""
    guest.output("install", "-D", "/usr/source", f"/usr/{top}/folder/file")
    guest.output("symlink", "/usr/source", f"/usr/{top}/link")
    guest.output("fifo", f"/usr/{top}/fifo")
    for name in tree_labels(top, ""):
        guest.output("set-label", f"/usr/{name}", CHOSEN)


def tree_labels(top, pattern):
    """The label of each file of such a tree, where {} stands for the type that its rule has."""
    types = {"": "dir_t", "folder": "dir_t", "folder/file": "bin_t", "link": "link_t",
             "fifo": "fifo_t"}
    return {str(Path(top, name)): pattern.format(kind) for name, kind in types.items()}


def test_the_engine_relabels_a_tree_changing_only_the_types(guest, usr):
    make_tree(guest, "bin")
    assert usr("engine relabel bin") == (0, "")
    expected = tree_labels("bin", "other_u:object_r:{}:s0:c1") | {"source": OF_SOURCE}
    assert labels(guest, expected) == expected


def test_relabelling_goes_on_after_a_refusal_and_then_fails(guest, usr):
    for name in "before", "sealed", "after":
        usr(f"install --context={CHOSEN} source bin/{name}")
    assert usr("engine relabel bin") == (
        1, "engine: failed to set the security context of 'bin': Permission denied\n")
    relabelled = "other_u:object_r:bin_t:s0:c1"
    expected = {"bin/before": relabelled, "bin/sealed": CHOSEN, "bin/after": relabelled}
    assert labels(guest, expected) == expected


@pytest.mark.parametrize("command, exists, pattern", [
    ("copy-keeping-labels", False, CHOSEN),
    ("copy-keeping-labels", True, CHOSEN),
    ("copy-labelling-by-rule", False, "system_u:object_r:{}:s0"),
    ("copy-labelling-by-rule", True, "system_u:object_r:{}:s0"),
])
def test_the_engine_labels_the_copy_of_a_tree(guest, usr, command, exists, pattern):
    make_tree(guest, "etc")
    if exists:
        usr(f"install -D --context={UNRULED} source bin/copy/folder/file")
    assert usr(f"engine {command} etc bin/copy") == (0, "")
    expected = tree_labels("bin/copy", pattern)
    assert labels(guest, expected) == expected
