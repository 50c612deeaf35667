"""A machine with what the tests of init need: stand-ins for entries to run, and ways to look in.

`note WORDS` leaves a line in the notes and ends. `serve NAME` leaves a note and stays, under that
name; `cling NAME` does the same, deaf to SIGTERM. The single-user login is `serve sulogin`.
"""

import contextlib
import os
import struct
import subprocess

from support.machine import Machine

MAGIC = 0x03091969
SET_LEVEL, POWER_FAIL, POWER_FAIL_NOW, POWER_OK, UNIMPLEMENTED, SET_ENV = range(1, 7)

# Long enough for any process to answer SIGTERM, however loaded the host is.
AMPLE_GRACE = 50

IDLE = "no more processes left in this runlevel"


def request(command, level=0, grace=0, strings=b"", magic=MAGIC):
    return struct.pack("=4i368s", magic, command, level, grace, strings)


class System(Machine):
    def __init__(self, build):
        super().__init__(build)
        self.script("/sbin/note", 'echo "$*" >>/tmp/notes')
        self.script("/sbin/serve", 'exec -a "$1" bash -c \'note "$0"; exec -a "$0" sleep 1d\'')
        self.script("/sbin/cling", 'trap "" TERM; exec serve "$1"')
        self.script("/sbin/sulogin", "exec serve sulogin")

    def table(self, *lines):
        self.write("/etc/inittab", "".join(f"{line}\n" for line in lines))

    def boot_into(self, level, *lines, **options):
        """Boots from a table of these lines, and waits until the level's scan has been made."""
        self.table(*lines)
        self.boot(level, **options)
        self.wait_for_title(f"init [{level}]")
        self.settle()

    # Talking to process 1.

    def send(self, data):
        def open_fifo():
            with contextlib.suppress(OSError):
                return os.fdopen(os.open(self.path("/run/initctl"), os.O_WRONLY | os.O_NONBLOCK),
                                 "wb")
        with self.wait_for(open_fifo, "a reader on the FIFO") as fifo:
            fifo.write(data)

    def settle(self):
        """Waits until all that was sent has been done, and what became due has been started."""
        answer = "got unimplemented initrequest."
        before = self.log.count(answer)
        self.send(request(UNIMPLEMENTED))
        self.wait_for_log(answer, before + 1)

    def order(self, level, grace=AMPLE_GRACE):
        self.send(request(SET_LEVEL, ord(level), grace))
        self.settle()

    def reexec(self, outcome="reloading"):
        before = self.console.count(outcome)
        self.send(request(SET_LEVEL, ord("U"), AMPLE_GRACE))
        self.wait_for_console(outcome, before + 1)
        self.settle()

    def saved_state(self):
        """Has process 1 hand its state over to a stand-in, which is the end of our init."""
        self.script("/sbin/init", "cat <&11 >/tmp/state; exec sleep infinity")
        self.send(request(SET_LEVEL, ord("U"), 7))
        self.wait_for(lambda: self.read("/tmp/state").endswith("\nEND\n"), "the saved state")
        return self.read("/tmp/state")

    @contextlib.contextmanager
    def traced(self, *options):
        """Runs process 1 under strace, for the sake of its `-e inject=`."""
        command = ["strace", "-o", os.devnull, "-p", str(self.pid), *options]
        with subprocess.Popen(command, stderr=subprocess.PIPE, text=True) as tracer:
            try:
                assert "attached" in tracer.stderr.readline()
                yield
            finally:
                tracer.kill()

    # Looking in.

    @property
    def messages(self):
        """The log without the answers to `settle`."""
        return [text for text in self.log if "unimplemented" not in text]

    @property
    def notes(self):
        return self.read("/tmp/notes").splitlines()

    def wait_for_notes(self, count):
        self.wait_for(lambda: len(self.notes) >= count, f"{count} notes")
        return self.notes

    def wait_for_title(self, title):
        self.wait_for(lambda: self.proc("1/cmdline").read_text().rstrip("\0") == title, title)

    def wait_for_descriptors(self, *numbers):
        """Waits until process 1 holds just these; it opens others in passing."""
        self.wait_for(lambda: sorted(map(int, os.listdir(self.proc("1/fd")))) == list(numbers),
                      f"the descriptors {numbers}")

    def processes(self):
        """The first argument of every process but the first, by pid."""
        found = {}
        for pid in filter(str.isdigit, os.listdir(self.proc(""))):
            with contextlib.suppress(OSError):
                found[int(pid)] = self.proc(f"{pid}/cmdline").read_text().split("\0")[0]
        del found[1]
        return found

    def pid_of(self, name, other_than=None):
        """Waits for the service of that name."""
        def find():
            return [pid for pid, found in self.processes().items()
                    if found == name and pid != other_than and self.is_asleep(pid)]
        return self.wait_for(find, f"the service {name}")[0]

    def is_asleep(self, pid):
        with contextlib.suppress(OSError):
            return "(sleep) S " in self.proc(f"{pid}/stat").read_text()

    def kill(self, pid):
        self.run("sh", "-c", f"kill -KILL {pid}", check=True)
        self.wait_for(lambda: pid not in self.processes(), f"the end of process {pid}")
