"""A throw-away machine: private namespaces, and a root of their own.

The host's /usr is inside, read-only; everything else is a temporary directory that goes with the
machine. The programs of one build are in /sbin. /dev/console is a pseudo-terminal and /dev/log a
socket, and what arrives on either is collected. An ordinary user is root in a user namespace.

This guards the host against accidents, not against malice: the kernel, its clock and the network
are the host's, and the real super-user keeps every privilege inside.

    with Machine(build) as machine:
        machine.write("/etc/inittab", "id:2:initdefault:\\n")
        machine.boot()
        machine.wait_for_log("Entering runlevel: 2")
        machine.run("init", "3")
"""

import contextlib
import os
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
from pathlib import Path

from support.build import run_captured, wait_until

PROGRAMS = ("init", "install", "test", "tolvar-utmp", "poolfeed", "skullcell")
DIRECTORIES = ("dev", "etc", "proc", "root", "run", "sbin", "tmp", "usr", "var/log")
FILES = {
    "/etc/passwd": "root:x:0:0:root:/root:/bin/sh\nnobody:x:65534:65534:nobody:/:/bin/false\n",
    "/etc/group": "root:x:0:\nnogroup:x:65534:\n",
    "/var/log/wtmp": "",
}
LINKS = {
    "/dev/fd": "/proc/self/fd",
    "/dev/stdin": "fd/0",
    "/dev/stdout": "fd/1",
    "/dev/stderr": "fd/2",
    "/var/run": "../run",
}
ENVIRONMENT = {
    "PATH": "/sbin:/usr/sbin:/bin:/usr/bin",
    # Loading a security policy reaches the kernel, which is the host's.
    "SELINUX_INIT": "NO",
}
NAMESPACES = ("--mount", "--pid", "--uts", "--ipc")
SANITIZER_REPORTS = "var/log/sanitizer"

# For `pass_fds`: above the descriptors that init keeps for itself.
FIRST_FREE_DESCRIPTOR = 20


class Machine:
    def __init__(self, build, on_console=None):
        """Lays the files out; nothing runs yet. `on_console` is given the console's bytes."""
        self.build = build
        self.pid = None  # Of process 1, as the host counts.
        self._on_console = on_console
        self._console, self._log = bytearray(), []
        self._collecting = threading.Lock()
        with contextlib.ExitStack() as self._undo:
            private = self._undo.enter_context(tempfile.TemporaryDirectory(prefix="plinthkit-"))
            self.root = Path(private) / "root"
            self._lay_out_files()
            self._open_console_and_log()
            self._undo = self._undo.pop_all()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        """Ends every process and removes every file. Raises if a sanitizer has complained."""
        with self._undo:
            self.power_off()
            for report in self.root.glob(f"{SANITIZER_REPORTS}.*"):
                raise AssertionError(report.read_text())

    # Files, by their names inside the machine.

    def path(self, name):
        return self.root / name.lstrip("/")

    def read(self, name):
        """The text of a file; empty while there is none."""
        try:
            return self.path(name).read_text()
        except FileNotFoundError:
            return ""

    def write(self, name, text, mode=0o644):
        """Replaces a file in one step, so that nobody inside sees half of it."""
        draft = self.root / ".draft"
        draft.write_text(text)
        draft.chmod(mode)
        draft.replace(self.path(name))

    def script(self, name, body):
        self.write(name, f"#!/bin/bash\n{body}\n", 0o755)

    # Processes.

    def boot(self, *arguments, **options):
        """Starts our init as process 1. It may not be ready for signals yet when this returns."""
        self.start("/sbin/init", *arguments, **options)

    def start(self, *command, env=None, pass_fds=()):
        """Starts any command as process 1: `sleep infinity` makes a machine without an init."""
        ordinary_user = ["--map-root-user"] if os.geteuid() != 0 else []
        reports = f":log_path=/{SANITIZER_REPORTS}"
        sanitizers = {name: os.environ.get(name, "") + reports
                      for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS") if self.build.sanitized}
        variables = {**ENVIRONMENT, **sanitizers, **(env or {})}
        self._keeper = subprocess.Popen(
            ["/usr/bin/setpriv", "--pdeathsig=KILL",
             "/usr/bin/unshare", *ordinary_user, *NAMESPACES, "--kill-child",
             sys.executable, "-IS", Path(__file__).with_name("machine_entry.py"),
             self.root, os.ttyname(self.terminal),
             *(f"{name}={value}" for name, value in variables.items()), "--", *command],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
            pass_fds=pass_fds, start_new_session=True)
        self._undo.enter_context(self._keeper)
        answer = self._keeper.stdout.readline()
        if not answer.strip().isdigit():
            raise OSError(f"cannot make the machine: {answer}{self._keeper.stdout.read()}")
        self.pid = int(answer)

    @property
    def running(self):
        return self.pid is not None and self._keeper.poll() is None

    def power_off(self):
        if self.running:
            with contextlib.suppress(ProcessLookupError):
                self.signal(signal.SIGKILL)
            self._keeper.wait()

    def signal(self, number):
        os.kill(self.pid, number)

    def run(self, *command, env=None, **options):
        """Runs a command inside, as root, to its end. Its output is captured as text."""
        assert self.running, "the machine is not running"
        ordinary_user = ["--user", "--preserve-credentials"] if os.geteuid() != 0 else []
        return run_captured(
            ["/usr/bin/nsenter", f"--target={self.pid}", *ordinary_user, *NAMESPACES, "--",
             *command],
            env=self.build.environment(**{**ENVIRONMENT, **(env or {})}), **options)

    def proc(self, name):
        """A path in the machine's own /proc, such as "1/status"."""
        return Path(f"/proc/{self.pid}/root/proc/{name}")

    # The console and the system log. `terminal` is the console's device and `keyboard` the other
    # end of it.

    def type(self, keys):
        os.write(self.keyboard, keys)

    @property
    def console(self):
        """All that has been shown. Mind that a reset of the modes discards what is on its way."""
        self._collect()
        return self._console.decode(errors="replace")

    @property
    def log(self):
        """The text of every message so far."""
        self._collect()
        return [message.partition(": ")[2] for message in self._log]

    @property
    def raw_log(self):
        self._collect()
        return list(self._log)

    def wait_for(self, condition, what):
        """Like wait_until, but shows the console on failure, and ends early with the machine."""
        def checked():
            assert self.running, f"process 1 has ended while we waited for {what}"
            return condition()
        try:
            return wait_until(checked, what)
        except (AssertionError, TimeoutError) as failure:
            failure.add_note(self.console)
            raise

    def wait_for_log(self, text, times=1):
        self.wait_for(lambda: self.log.count(text) >= times, f"{text!r} in the log")

    def wait_for_console(self, text, times=1):
        self.wait_for(lambda: self.console.count(text) >= times, f"{text!r} on the console")

    def _lay_out_files(self):
        for name in DIRECTORIES:
            self.path(name).mkdir(parents=True)
        self.path("/tmp").chmod(0o1777)
        for name, text in FILES.items():
            self.write(name, text)
        for name, target in LINKS.items():
            self.path(name).symlink_to(target)
        for directory in (Path("/usr/bin"), *Path("/usr").glob("lib*")):
            self.path(directory.name).symlink_to(f"usr/{directory.name}")
        for name in PROGRAMS:
            if self.build.program(name).exists():
                shutil.copy(self.build.program(name), self.path("/sbin"))

    def _open_console_and_log(self):
        self.keyboard, self.terminal = os.openpty()
        self._undo.callback(os.close, self.keyboard)
        self._undo.callback(os.close, self.terminal)
        self._syslog = self._undo.enter_context(socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM))
        self._syslog.bind(str(self.path("/dev/log")))

        # Both hold little, and whoever writes to them would block.
        stop, stopper = map(self._undo.enter_context, socket.socketpair())
        collector = threading.Thread(target=self._collect_until, args=(stop,), daemon=True)
        collector.start()
        self._undo.callback(collector.join)
        self._undo.callback(stopper.close)

    def _collect_until(self, stop):
        while stop not in select.select([self.keyboard, self._syslog, stop], [], [])[0]:
            self._collect()
        self._collect()

    def _collect(self):
        with self._collecting:
            while ready := select.select([self.keyboard, self._syslog], [], [], 0)[0]:
                if self._syslog in ready:
                    self._log.append(self._syslog.recv(4096).decode(errors="replace"))
                if self.keyboard in ready:
                    (self._on_console or self._console.extend)(os.read(self.keyboard, 65536))
