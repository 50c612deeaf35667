"""Boots a real kernel in QEMU with our init as process 1, and works in it from outside.

The first serial line is the console. On the second, tests/kernels/agent.cpp takes commands.
"""

import re
import socket
import subprocess
from collections import namedtuple
from contextlib import ExitStack, contextmanager

from support.build import DEADLINE_SECONDS, wait_until
from support.initramfs import Initramfs

Result = namedtuple("Result", "status output")
FileStatus = namedtuple("FileStatus", "mode inode user group size modified")

DEVICES = {"console": (5, 1), "null": (1, 3), "random": (1, 8), "tty0": (4, 0), "ttyS1": (4, 65)}
PROGRAMS = {"init": "/sbin", "install": "/bin", "test": "/bin", "poolfeed": "/bin",
            "tolvar-utmp": "/bin"}


def base_system(build, libraries, inittab):
    """The programs of `build` and the agent, with the few files that they expect."""
    root = Initramfs(libraries)
    for name, folder in PROGRAMS.items():
        root.add_program(f"{folder}/{name}", build.program(name))
    root.add_program("/bin/agent", build.directory / "tests/kernels/agent")
    for name, numbers in DEVICES.items():
        root.add_device(f"/dev/{name}", *numbers)
    for name in "/proc", "/run", "/sys", "/var/run":
        root.add_directory(name)
    root.add_file("/var/log/wtmp")
    root.add_file("/etc/inittab", inittab)
    return root


@contextmanager
def booted(qemu, kernel, root, folder, arguments=""):
    """A running guest. `qemu` is the command for its kind of machine; `folder` takes its files."""
    root.write(folder / "initramfs")
    console = folder / "console"
    console.touch()
    with ExitStack() as stack:
        agent, far_agent = map(stack.enter_context, socket.socketpair())
        monitor, far_monitor = map(stack.enter_context, socket.socketpair())
        process = stack.enter_context(subprocess.Popen(
            ["setpriv", "--pdeathsig=KILL", *qemu.split(),
             "-accel", "tcg", "-nodefaults", "-nographic", "-no-reboot",
             "-kernel", kernel, "-initrd", "initramfs",
             "-append", f"console=ttyS0 quiet panic=-1 rdinit=/sbin/init {arguments}",
             "-chardev", f"socket,id=agent,fd={far_agent.fileno()}",
             "-chardev", f"socket,id=monitor,fd={far_monitor.fileno()}",
             "-serial", "file:console", "-serial", "chardev:agent", "-mon", "monitor"],
            cwd=folder, stdin=subprocess.DEVNULL,
            pass_fds=(far_agent.fileno(), far_monitor.fileno())))
        stack.callback(process.kill)
        far_agent.close()
        yield Guest(process, console, agent, monitor)


class Guest:
    """Nothing here waits beyond a deadline, and whatever gives up shows the console."""

    def __init__(self, process, console, agent, monitor):
        self._process, self._console, self._agent, self._monitor = process, console, agent, monitor
        self._agent.settimeout(DEADLINE_SECONDS)
        self._agent_is_ready = False
        self._console_seen = 0

    @property
    def console(self):
        """The text so far, less the control characters, which would upset the reader's terminal."""
        return re.sub(r"[^\n -~]", "", self._console.read_bytes().decode("latin-1"))

    def wait_until(self, condition, what):
        with self._showing_console(what):
            return wait_until(condition, what)

    def expect(self, *texts):
        """Waits for each text in turn to show on the console, after those expected so far."""
        for text in texts:
            self.wait_until(lambda: self._has_shown(text), f"{text!r} on the console")

    def press(self, keys):
        self._monitor.sendall(f"sendkey {keys}\n".encode())

    def run(self, *words):
        """Runs a program or one of the agent's commands, with both of its outputs as one text."""
        with self._showing_console(f"an answer to {words}"):
            if not self._agent_is_ready:
                self._receive()
                self._agent_is_ready = True
            self._agent.sendall("\t".join(words).encode() + b"\n")
            return self._receive()

    def output(self, *words):
        """The output of a command that must succeed."""
        result = self.run(*words)
        assert result.status == 0, f"{words}: {result}"
        return result.output

    def read(self, name):
        return bytes.fromhex(self.output("dump", name))

    def status(self, name):
        return FileStatus(*map(int, self.output("status", name).split()))

    def _has_shown(self, text):
        stopped = self._process.poll() is not None
        position = self.console.find(text, self._console_seen)
        if position >= 0:
            self._console_seen = position + len(text)
        elif stopped:
            raise ConnectionError("the machine has stopped")
        return position >= 0

    def _receive(self):
        data = b""
        while not (answer := re.fullmatch(rb"(.*)\0(\d+)\n", data, re.DOTALL)):
            if not (more := self._agent.recv(4096)):
                raise ConnectionError("the machine has stopped")
            data += more
        return Result(int(answer[2]), answer[1].decode())

    @contextmanager
    def _showing_console(self, what):
        try:
            yield
        except (TimeoutError, ConnectionError) as failure:
            # Tests that share a hung guest must not each wait for it again.
            self._process.kill()
            message = f"waiting for {what}: {failure}. The console:\n{self.console}"
            raise AssertionError(message) from None
