"""Writes the archive that a kernel unpacks as its first root file system. Needs no privileges."""

import re
import stat
from pathlib import Path, PurePosixPath

from support.build import readelf


class Initramfs:
    def __init__(self, libraries):
        """`libraries` is the folder that holds the shared libraries of the guest's processor."""
        self._libraries = Path(libraries)
        self._entries = {}

    def add_directory(self, name):
        self._add(name, stat.S_IFDIR | 0o755)

    def add_file(self, name, content=b"", mode=0o644):
        data = content.encode() if isinstance(content, str) else content
        self._add(name, stat.S_IFREG | mode, data)

    def add_symlink(self, name, target):
        self._add(name, stat.S_IFLNK | 0o777, target.encode())

    def add_device(self, name, major, minor):
        self._add(name, stat.S_IFCHR | 0o600, device=(major, minor))

    def add_program(self, name, path):
        """Adds a program or a library, with the loader and the libraries that it asks for."""
        if name in self._entries:
            return
        self.add_file(name, path.read_bytes(), 0o755)
        headers = readelf(path, "--segments", "--dynamic")
        for needed in re.findall(r"(?:interpreter: |Shared library: \[)(.*)\]", headers):
            place = PurePosixPath("/lib", needed)
            self.add_program(str(place), self._libraries / place.name)

    def write(self, path):
        members = [*self._entries.items(), ("TRAILER!!!", (0, b"", (0, 0)))]
        path.write_bytes(b"".join(_member(inode, name, *entry)
                                  for inode, (name, entry) in enumerate(members, 1)))

    def _add(self, name, mode, data=b"", device=(0, 0)):
        # The kernel makes no missing directories: each must come before what is in it.
        if (parent := str(PurePosixPath(name).parent)) != "/":
            self.add_directory(parent)
        self._entries[name] = (mode, data, device)


def _member(inode, name, mode, data, device):
    """One member in the "new ASCII" cpio format, owned by root."""
    name = name.lstrip("/").encode() + b"\0"
    user, group, links, time, disk, checksum = 0, 0, 1, 0, (0, 0), 0
    fields = (inode, mode, user, group, links, time, len(data), *disk, *device, len(name), checksum)
    header = b"070701" + b"".join(b"%08x" % field for field in fields)
    return _padded(header + name) + _padded(data)


def _padded(data):
    return data + bytes(-len(data) % 4)
