"""The first moments of a throw-away machine's process 1; machine.py starts it in new namespaces.

Usage: machine_entry.py ROOT TERMINAL [NAME=VALUE...] -- COMMAND...

Mounts what the machine borrows from the host, moves into ROOT, prints its pid as the host counts
it, and becomes COMMAND with the console on its standard descriptors, as a kernel would start it.
"""

import ctypes
import os
import signal
import sys

DEVICES = ("null", "zero", "full", "random", "urandom", "tty")
READ_ONLY_DIRECTORIES = ("/usr", "/etc/alternatives")

# What the host has for the jobs of our programs. All of its /usr/sbin is hidden besides.
HIDDEN_PROGRAMS = ("install", "test", "[")
REFUSAL = '#!/bin/sh\necho "$0: not in this machine" >&2\nexit 127\n'

MS_RDONLY, MS_BIND, MS_REC, MNT_DETACH = 1, 0x1000, 0x4000, 2
AT_FDCWD, AT_RECURSIVE, MOUNT_ATTR_RDONLY = -100, 0x8000, 1

libc = ctypes.CDLL(None, use_errno=True)


def call(function, *arguments):
    encoded = (os.fsencode(each) if isinstance(each, str) else each for each in arguments)
    if getattr(libc, function)(*encoded) != 0:
        sys.exit(f"{function}{arguments}: {os.strerror(ctypes.get_errno())}")


def bind(source, target):
    call("mount", source, target, None, ctypes.c_ulong(MS_BIND | MS_REC), None)


def bind_read_only(source, target):
    bind(source, target)
    attributes = (ctypes.c_uint64 * 4)(MOUNT_ATTR_RDONLY)
    call("mount_setattr", AT_FDCWD, target, AT_RECURSIVE, attributes,
         ctypes.c_size_t(ctypes.sizeof(attributes)))


def bind_device(source, target):
    """The device still takes writes. What is read-only is the mode and owner of the host's node."""
    os.close(os.open(target, os.O_CREAT))
    bind_read_only(source, target)


def move_into(root, terminal):
    bind(root, root)
    os.chdir(root)
    for directory in filter(os.path.isdir, READ_ONLY_DIRECTORIES):
        os.makedirs(f".{directory}", exist_ok=True)
        bind_read_only(directory, f".{directory}")
    for name in DEVICES:
        bind_device(f"/dev/{name}", f"dev/{name}")
    bind_device(terminal, "dev/console")
    # Most of the settings in there are the host's.
    call("mount", "proc", "proc", "proc", ctypes.c_ulong(MS_RDONLY), None)
    call("pivot_root", ".", ".")
    call("umount2", ".", MNT_DETACH)
    os.chdir("/")


def hide_host_programs():
    """Not even a full path name may lead to the host's program in the place of ours."""
    bind("/sbin", "/usr/sbin")
    with open(os.open("/etc/refusal", os.O_WRONLY | os.O_CREAT, 0o755), "w") as refusal:
        refusal.write(REFUSAL)
    for name in HIDDEN_PROGRAMS:
        ours = f"/sbin/{name}"
        if os.path.exists(f"/usr/bin/{name}"):
            bind(ours if os.path.exists(ours) else "/etc/refusal", f"/usr/bin/{name}")


def become(command, variables):
    console = os.open("/dev/console", os.O_RDWR | os.O_NOCTTY)
    for descriptor in range(3):
        os.dup2(console, descriptor)
    for ignored_by_python in (signal.SIGPIPE, signal.SIGXFSZ):
        signal.signal(ignored_by_python, signal.SIG_DFL)
    os.execvpe(command[0], command, variables)


def main(root, terminal, *words):
    if os.getpid() != 1:
        sys.exit("This must be process 1 of namespaces of its own.")
    pid_on_host = os.readlink("/proc/self")
    move_into(root, terminal)
    hide_host_programs()
    print(pid_on_host, flush=True)
    end = words.index("--")
    become(words[end + 1:], dict(word.split("=", 1) for word in words[:end]))


if __name__ == "__main__":
    main(*sys.argv[1:])
