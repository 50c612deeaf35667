"""The throw-away machine keeps what root does inside it away from the host."""

import os


def test_what_is_borrowed_from_the_host_is_read_only(machine):
    machine.start("sleep", "infinity")
    for name in ("usr", "dev/null", "dev/random", "dev/tty", "proc/sys"):
        assert os.statvfs(f"/proc/{machine.pid}/root/{name}").f_flag & os.ST_RDONLY, name
    assert machine.run("sh", "-c", "echo >/dev/null").returncode == 0


def test_a_command_inside_is_in_the_namespaces_of_the_machine(machine):
    machine.start("sleep", "infinity")
    for kind in ("mnt", "pid", "uts", "ipc"):
        link = f"/proc/self/ns/{kind}"
        assert machine.run("readlink", link, check=True).stdout.strip() != os.readlink(link)
