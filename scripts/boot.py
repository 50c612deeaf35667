"""The part of scripts/boot that follows the build: it runs the machine and is its console."""

import contextlib
import fcntl
import os
import re
import select
import signal
import sys
import termios
import tty
from pathlib import Path

from support.build import Build
from support.machine import FIRST_FREE_DESCRIPTOR, Machine

PLUG = b"\x1d"  # Control-]
POLL_SECONDS = 0.05

PROFILE = r"""
enable -n test  # Ours, not the shell's.
if [[ $- == *i* ]]; then
    cd
    stty sane -echoprt
    bind 'set enable-bracketed-paste off'  # It would outlast a pulled plug.
    PS1='plinthkit \w # '
    # The toy only ever ends by a signal, which leaves its screen and keypad mode behind.
    skullcell() { command skullcell; tput rmkx; tput rmcup || tput clear; }
    printf '%s\n' "$(</etc/motd)" ''
fi
"""

# An interactive shell ignores SIGTERM. This script does not, and its end hangs the shell up.
SHELL = "setpriv --pdeathsig=HUP bash --login; exit"

MOTD = """
You are root in a throw-away machine, and our init is its process 1.
Our programs are in /sbin, which comes first on PATH. Things to try:

    init 3       change the run level; /etc/inittab says what that starts
    init u       make process 1 execute itself again, keeping its state
    skullcell    the terminal toy (no key quits it: control-backslash kills it)
    init 0       end the machine (control-] pulls the plug)
"""


def furnish(machine, inittab):
    machine.write("/etc/inittab", inittab)
    machine.write("/etc/profile", PROFILE)
    machine.write("/etc/motd", MOTD)
    machine.script("/sbin/shell", SHELL)
    machine.script("/sbin/sulogin", SHELL)
    machine.script("/sbin/poweroff", "echo Power off. | tee /run/poweroff; exec sleep infinity")


def boot(machine, **options):
    settings = {"HOME": "/root", "LANG": "C.UTF-8", "TERM": os.environ.get("TERM", "dumb")}
    machine.boot(env=settings, **options)


def is_on(machine):
    return machine.running and not machine.read("/run/poweroff")


def shown_on(stream):
    def show(data):
        # The machine must not stall when nobody reads its console any more.
        with contextlib.suppress(OSError):
            stream.buffer.write(data)
            stream.buffer.flush()
    return show


@contextlib.contextmanager
def raw_terminal():
    modes = termios.tcgetattr(sys.stdin)
    try:
        tty.setraw(sys.stdin)
        yield
    finally:
        termios.tcsetattr(sys.stdin, termios.TCSAFLUSH, modes)


def follow_window_size(machine):
    def resize(*_):
        termios.tcsetwinsize(machine.keyboard, termios.tcgetwinsize(sys.stdin))
    resize()
    signal.signal(signal.SIGWINCH, resize)


def run_shell(build, inittab):
    with raw_terminal(), Machine(build, shown_on(sys.stdout)) as machine:
        furnish(machine, inittab)
        follow_window_size(machine)
        boot(machine)
        while is_on(machine):
            if select.select([sys.stdin], [], [], POLL_SECONDS)[0]:
                keys = os.read(sys.stdin.fileno(), 1024)
                if not keys or PLUG in keys:
                    break
                machine.type(keys)
        return 0 if machine.running else "scripts/boot: process 1 has died"


def run_command(build, inittab, command):
    """The command writes straight to our own streams; the console goes to standard error."""
    out, err = (fcntl.fcntl(stream, fcntl.F_DUPFD, FIRST_FREE_DESCRIPTOR) for stream in (1, 2))
    with Machine(build, shown_on(sys.stderr)) as machine:
        furnish(machine, re.sub(r"(?m)^sh:.*", "sh:S0123456789:once:/etc/run-command", inittab))
        machine.write("/etc/command", command)
        # In a session of its own, a `kill 0` cannot end the script that has to report the status.
        machine.script("/etc/run-command", f"""
            cd; setsid bash --login /etc/command </dev/null >&{out} 2>&{err} {out}>&- {err}>&-
            echo $? >/run/status""")
        boot(machine, pass_fds=(out, err))
        while is_on(machine) and not machine.read("/run/status"):
            select.select([], [], [], POLL_SECONDS)
        status = machine.read("/run/status")
        return int(status) if status else "scripts/boot: the machine ended before the command did"


def main(command=None):
    # An exception, unlike sudden death, takes the machine down and restores the terminal.
    for number in (signal.SIGHUP, signal.SIGINT, signal.SIGTERM):
        signal.signal(number, lambda received, _: sys.exit(128 + received))
    build = Build(Path("build/release").resolve())
    inittab = Path("examples/inittab").read_text()
    return run_shell(build, inittab) if command is None else run_command(build, inittab, command)


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
