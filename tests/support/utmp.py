"""Reads the records of utmp and wtmp files."""

import struct
import sys
from dataclasses import dataclass

RUN_LVL, BOOT_TIME, INIT_PROCESS, USER_PROCESS, DEAD_PROCESS = 1, 2, 5, 7, 8

# Between the host and the time, and after it, lie fields that all our programs leave zero.
LAYOUT = "h2si32s4s32s256s8sii36s"

BOOT_RECORD = (BOOT_TIME, 0, "~", "~~", "reboot")


@dataclass(frozen=True)
class Record:
    type: int
    pid: int
    line: str
    id: str
    user: str
    host: str
    time: float

    @property
    def summary(self):
        """All that does not depend on when and under which kernel it was written."""
        return self.type, self.pid, self.line, self.id, self.user


def parse_records(data, byte_order=sys.byteorder):
    """The records in `data`, which must hold whole ones and nothing in the unused fields."""
    records = []
    for fields in struct.iter_unpack({"big": ">", "little": "<"}[byte_order] + LAYOUT, data):
        kind, padding, pid, *texts, session, seconds, microseconds, rest = fields
        assert not any(padding + session + rest), "an unused field is not zero"
        line, slot, user, host = (text.rstrip(b"\0").decode() for text in texts)
        records.append(Record(kind, pid, line, slot, user, host, seconds + microseconds / 1e6))
    return records


def read_records(path):
    return parse_records(path.read_bytes())


def level_record(level, previous):
    """The summary of a run-level record, which has the two levels in the place of a pid."""
    return RUN_LVL, ord(level) + 256 * ord(previous), "~", "~~", "runlevel"
