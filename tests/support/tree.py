"""Writes and reads the working directory as a dictionary, so that a table can state all of it.

A key is a relative name. Its value is a file's text, DIR, or a Link.
"""

import os
import stat
from dataclasses import dataclass
from pathlib import Path

DIR = Path


@dataclass(frozen=True)
class Link:
    target: str


def make_tree(entries):
    for name, entry in entries.items():
        if entry is DIR:
            os.mkdir(name)
        elif isinstance(entry, Link):
            os.symlink(entry.target, name)
        else:
            Path(name).write_text(entry)


def read_tree():
    def read(path):
        if path.is_symlink():
            return Link(os.readlink(path))
        return DIR if path.is_dir() else path.read_text()

    return {str(path): read(path) for path in Path().rglob("*")}


def mode_of(name):
    return stat.S_IMODE(os.lstat(name).st_mode)


def owner_of(name):
    status = os.lstat(name)
    return status.st_uid, status.st_gid


def make_script(name, commands):
    Path(name).write_text(f"#!/bin/sh\n{commands}\n")
    os.chmod(name, 0o755)
