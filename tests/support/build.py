"""Runs the programs of one build, natively or in an emulator, and never through PATH."""

import os
import subprocess
import time
from dataclasses import dataclass
from pathlib import Path

DEADLINE_SECONDS = 60


@dataclass(frozen=True)
class Build:
    directory: Path
    emulator: tuple = ()
    sanitized: bool = False

    def program(self, name):
        return self.directory / "bin" / name

    def environment(self, **variables):
        """A small environment that does not depend on who runs the tests."""
        sanitizers = {k: v for k, v in os.environ.items() if k.endswith("SAN_OPTIONS")}
        return {"PATH": os.defpath, "LC_ALL": "C", **sanitizers, **variables}

    def run(self, name, *arguments, env=None, under=(), **options):
        """Runs a program to its end, capturing its output as text unless `options` differ.

        The program is called by its bare name, except `under` another command such as strace.
        """
        path, env = self.program(name), self.environment(**(env or {}))
        if self.emulator:
            command = [*under, *self.emulator, "-0", name, path]
        elif under:
            command = [*under, path]
        else:
            command, options["executable"] = [name], path
        if under:
            # The leak check traces its own process, which fails where a tracer is already there.
            env["LSAN_OPTIONS"] = "detect_leaks=0"
        return run_captured([*command, *arguments], env=env, **options)


def run_captured(command, **options):
    """subprocess.run with a deadline, no input and the output as text, unless `options` differ."""
    if "input" not in options:
        options.setdefault("stdin", subprocess.DEVNULL)
    defaults = dict(stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=DEADLINE_SECONDS,
                    encoding="utf-8", errors="surrogateescape")
    return subprocess.run(command, **(defaults | options))


def readelf(path, *options):
    return run_captured(["readelf", "--wide", *options, path], env=os.environ | {"LC_ALL": "C"},
                        check=True).stdout


def failing(call, when="1+", error="EIO"):
    """A command to run `under`. It fails one such system call ("2"), or all from it on ("2+")."""
    return ("strace", "-qq", "-o", "/dev/null", "-e", f"trace={call}",
            "-e", f"inject={call}:error={error}:when={when}")


def wait_until(condition, what, seconds=DEADLINE_SECONDS):
    """The first true result of `condition`. Raises, naming `what`, when the time is up."""
    deadline = time.monotonic() + seconds
    while not (result := condition()):
        if time.monotonic() > deadline:
            raise TimeoutError(f"gave up waiting for {what}")
        time.sleep(0.005)
    return result
