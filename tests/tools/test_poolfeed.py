"""poolfeed. Every byte is from getrandom, and only one test lets any reach the real pool."""

import os
import re

import pytest

traced = pytest.mark.native("the emulator does not pass the request on")

HELP = """\
poolfeed, an RNDADDENTROPY ioctl wrapper

Usage: $ENTROPY_GENERATOR | poolfeed

WARNING!  This program is dangerous, and relies on your entropy
generator producing adequate output.  Inadequate entropy generation
fed to the primary pool is a security risk to the system.
"""

REQUEST = re.compile(r'RNDADDENTROPY, \{entropy_count=(\d+), buf_size=(\d+), buf="(.*)"\}')


@pytest.fixture
def feed(build, scratch):
    """Runs poolfeed with strace answering for the kernel: (status, errors, requests made)."""
    def run(stdin, *arguments, answer="ioctl:retval=0"):
        strace = ["strace", "-o", "trace", "-xx", "-s", "2048", "-P", "/dev/random",
                  "-e", f"inject={answer}"]
        result = build.run("poolfeed", *arguments, stdin=stdin, under=strace)
        requests = [(int(bits), int(size), bytes.fromhex(data.replace("\\x", "")))
                    for bits, size, data in REQUEST.findall((scratch / "trace").read_text())]
        return result.returncode, result.stderr, requests
    return run


@pytest.fixture
def pipe():
    read_end, write_end = os.pipe()
    with open(read_end, "rb", 0) as reader, open(write_end, "wb", 0) as writer:
        yield reader, writer


@traced
@pytest.mark.parametrize("length, blocks", [
    (0, []),
    (1024, [(8192, 1024)]),
    (1025, [(8192, 1024), (8, 1)]),
    (5000, [(8192, 1024)] * 4 + [(7232, 904)]),
])
def test_input_goes_to_the_kernel_in_blocks_with_every_bit_credited(feed, pipe, length, blocks):
    reader, writer = pipe
    writer.write(data := os.getrandom(length))
    writer.close()
    status, errors, requests = feed(reader, "-h", "ignored")
    assert (status, errors) == (0, "")
    assert [(bits, size) for bits, size, _ in requests] == blocks
    assert b"".join(block for _, _, block in requests) == data


@traced
@pytest.mark.parametrize("length", [0, 1024, 1030])
def test_a_read_error_is_reported_after_what_was_read_went_in(feed, pipe, length):
    reader, writer = pipe
    writer.write(data := os.getrandom(length))
    os.set_blocking(reader.fileno(), False)
    status, errors, requests = feed(reader)
    assert (status, errors) == (1, "standard input: Resource temporarily unavailable\n")
    assert b"".join(block for _, _, block in requests) == data


@traced
@pytest.mark.parametrize("answer, message, request_count", [
    ("openat:error=ENOENT", "/dev/random: No such file or directory\n", 0),
    ("ioctl:error=EPERM", "RNDADDENTROPY: Operation not permitted\n", 1),
])
def test_the_first_refusal_ends_the_run(feed, pipe, answer, message, request_count):
    reader, writer = pipe
    writer.write(os.getrandom(3000))
    writer.close()
    status, errors, requests = feed(reader, answer=answer)
    assert (status, errors, len(requests)) == (1, message, request_count)


# Were the device opened before the help, its failure would be reported instead.
@pytest.mark.parametrize("under", [
    (),
    pytest.param(["strace", "-o", "/dev/null", "-P", "/dev/random",
                  "-e", "inject=openat:error=ENOENT"], marks=traced),
], ids=["plain", "no device"])
def test_help_anywhere_among_the_arguments_leaves_device_and_input_alone(build, pipe, under):
    reader, writer = pipe
    writer.write(data := os.getrandom(10))
    writer.close()
    result = build.run("poolfeed", "-h", "--help", "more", stdin=reader, under=under)
    assert (result.returncode, result.stdout, result.stderr) == (1, "", HELP)
    assert reader.read() == data


@traced
@pytest.mark.root("only the super-user may add entropy")
def test_the_real_kernel_accepts_the_requests(build):
    result = build.run("poolfeed", input=os.getrandom(1025), encoding=None, errors=None)
    assert (result.returncode, result.stderr) == (0, b"")
