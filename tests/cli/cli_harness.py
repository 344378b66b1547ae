"""Runs the real programs in scratch directories for the program-level tests.

Environment:
  TALVORN_BIN_DIR     folder holding the programs, talvorn_coders.txt, the
                      build's list of coders, and talvorn_banners.txt, the
                      "Includes:" line of each (set by ctest)
  TALVORN_RUNNER      optional command put in front of each program (e.g. "wine")
  TALVORN_EXE_SUFFIX  optional file name suffix of the programs (e.g. ".exe")
  TALVORN_SANITIZED   set when the programs are built with sanitizers (their
                      shadow memory does not fit under an address-space limit)
"""
import functools
import os
import pty
import re
import shlex
import shutil
import subprocess
import tempfile
import unittest

FAILED = 255  # exit status -1 as the shell sees it

# Console texts after the banner.
ENCODED = "Encoding...\rEncoded Successfully.\n"
DECODED = "Decoding...\rDecoded Successfully.\n"
CORRUPT = "Decoding...Input data corrupt\n"
# The timing report: the cycles in 16 hex digits, the seconds to 3 decimals.
TIMING = r"dTSC=([0-9A-F]{16}); Time=(\d+\.\d{3}) seconds"

BIN_DIR = os.environ.get("TALVORN_BIN_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
RUNNER = shlex.split(os.environ.get("TALVORN_RUNNER", ""))
EXE_SUFFIX = os.environ.get("TALVORN_EXE_SUFFIX", "")
# wine hands a Windows program the Windows path of its file as argv[0], with
# the drive Z: standing for the Unix root, not the name it was started by.
WINE_RUNNER = bool(RUNNER) and os.path.basename(RUNNER[0]).startswith("wine")
SANITIZED = bool(os.environ.get("TALVORN_SANITIZED"))
# Now and then, with the test files running side by side, wine 8.0's 64-bit
# loader ends a program before it starts with status 1, once also 127 (wine's
# "cannot start it"), and nothing on either stream (about once in a few
# thousand starts; never seen with the 32-bit loader, nor in 2,000 starts
# outside the tests). The programs never end with either and print their
# banner before anything else, so such a run is started once more.
WINE_START_FAILED = (1, 127)
# What wine's console sends a terminal besides the text: cursor moves and
# shows, in place of spaces too.
CURSOR_MOVES = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]")


def built_coders(bin_dir):
    """The coders of the build in `bin_dir`, in the build's order. There is no
    other list: a coder the build makes is a coder every test runs."""
    with open(os.path.join(bin_dir, "talvorn_coders.txt")) as f:
        coders = f.read().split()
    if not coders:
        raise RuntimeError("no coders listed in " + bin_dir)
    return coders


def built_banners(bin_dir):
    """Coder -> the "Includes:" line of its program, as the build read it
    from the banner the coder declares."""
    banners = {}
    with open(os.path.join(bin_dir, "talvorn_banners.txt")) as f:
        for line in f.read().splitlines():
            coder, includes = line.split(" ", 1)
            banners[coder] = includes + "\n"
    return banners


CODERS = built_coders(BIN_DIR)
BANNERS = built_banners(BIN_DIR)


def program_path(coder):
    return os.path.abspath(os.path.join(BIN_DIR, "talvorn_" + coder + EXE_SUFFIX))


def is_32_bit_program(path):
    """True for a 32-bit x86 PE file (Windows) or a 32-bit ELF file."""
    with open(path, "rb") as f:
        head = f.read(4096)
    if head[:4] == b"\x7fELF":
        return head[4] == 1
    if head[:2] == b"MZ":
        pe = int.from_bytes(head[0x3C:0x40], "little")
        return head[pe:pe + 4] == b"PE\0\0" and head[pe + 4:pe + 6] == b"\x4c\x01"
    return False


@functools.lru_cache(maxsize=None)
def generated(kind, size, seed):
    """`size` bytes of `kind` (text, skewed, random, runs, executable,
    all_values, least_likely) for `seed`, from the build's talvorn_generate:
    the same generators as the unit tests', the bench's and perf's inputs."""
    scratch = tempfile.mkdtemp(prefix="talvorn-generated-")
    try:
        tool = os.path.abspath(os.path.join(BIN_DIR, "talvorn_generate" + EXE_SUFFIX))
        subprocess.run(RUNNER + [tool, kind, str(size), str(seed), "input.bin"], cwd=scratch, check=True,
                       stdout=subprocess.DEVNULL, timeout=300)
        with open(os.path.join(scratch, "input.bin"), "rb") as f:
            return f.read()
    finally:
        shutil.rmtree(scratch, True)


class Result:
    def __init__(self, status, out, err=""):
        self.status = status
        self.out = out  # console output, str, with "\r\n" read as "\n"
        self.err = err  # standard error: nothing, unless a sanitizer or the runtime reports


def run(coder, args, cwd, argv0=None, timeout=300, preexec_fn=None, env=None):
    """Runs one program with `args` in `cwd`, with the variables `env` added
    to the environment; returns its status and output."""
    path = program_path(coder)
    if argv0 is not None:
        # Run by a relative name so that the usage line shows a known argv[0].
        shutil.copy(path, os.path.join(cwd, argv0))
        path = os.path.join(".", argv0) if not RUNNER else argv0
    for _ in range(2):
        proc = subprocess.run(RUNNER + [path] + list(args), cwd=cwd, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=timeout, preexec_fn=preexec_fn,
                              env=None if env is None else dict(os.environ, **env))
        if not (WINE_RUNNER and proc.returncode in WINE_START_FAILED and not proc.stdout and not proc.stderr):
            break
    out = proc.stdout.decode("latin-1").replace("\r\n", "\n")
    return Result(proc.returncode, out, proc.stderr.decode("latin-1"))


def start_until_coding(coder, args, cwd, preexec_fn=None):
    """Starts one program with `args` in `cwd`, its output in a pipe, and
    returns it once it says it is coding: its target's new file then exists
    and the coder runs for as long as its input lasts."""
    proc = subprocess.Popen(RUNNER + [program_path(coder)] + list(args), cwd=cwd,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, preexec_fn=preexec_fn)
    seen = b""
    while b"Encoding..." not in seen:
        chunk = proc.stdout.read1(4096)
        if not chunk:
            proc.wait(timeout=60)
            raise AssertionError("the program ended before it started coding: %r" % seen)
        seen += chunk
    return proc


def run_on_a_terminal(command, cwd, keys_once_coding=None):
    """Runs `command` (a program's path and arguments) in `cwd` with a new
    terminal as its console (under wine, wine's console on that terminal);
    types `keys_once_coding` once it says it is coding. Returns its exit
    status and the text the terminal showed, cursor moves left out."""
    pid, terminal = pty.fork()
    if pid == 0:
        try:
            os.chdir(cwd)
            os.execvp((RUNNER + command)[0], RUNNER + command)
        finally:
            os._exit(127)
    shown = b""
    try:
        while True:
            try:
                chunk = os.read(terminal, 4096)
            except OSError:  # the terminal is gone with the program
                break
            if not chunk:
                break
            shown += chunk
            if keys_once_coding and b"Encoding..." in CURSOR_MOVES.sub(b"", shown):
                os.write(terminal, keys_once_coding)
                keys_once_coding = None
    finally:
        os.close(terminal)
        _, status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(status), CURSOR_MOVES.sub(b"", shown).decode("utf-8", "replace")


def shown_argv0(cwd, argv0):
    """argv[0] as the program sees it when `run` starts it as `argv0` in `cwd`."""
    if WINE_RUNNER:
        return "Z:" + os.path.join(os.path.realpath(cwd), argv0).replace("/", "\\")
    return argv0 if RUNNER else os.path.join(".", argv0)


def header_lines(coder):
    return BANNERS[coder]


def usage_block(argv0):
    return ("Usage:\n"
            "  %s [e|d] [/t|/r] SourceFile [TargetFile]\n"
            "  /t - Show the number of CPU clocks spent by coding\n"
            "  /r - As previous, but write it to file yet\n") % argv0


class ScratchTest(unittest.TestCase):
    """A test case with a fresh scratch directory in self.dir."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="talvorn-test-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return name

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def run_coder(self, coder, *args, **kwargs):
        return run(coder, args, self.dir, **kwargs)

    def argv0_shown(self, name):
        """argv[0] as the usage line shows it for run(..., argv0=name)."""
        return shown_argv0(self.dir, name)

    def split_banner(self, coder, out):
        """Checks the two banner lines and returns the output after them."""
        first, _, rest = out.partition("\n")
        self.assertTrue(first.startswith("TALVORN v1.04"), first)
        self.assertTrue(rest.startswith(header_lines(coder)), rest)
        return rest[len(header_lines(coder)):]
