"""A failed, damaged or interrupted run leaves the target as it was: absent
if it did not exist, its old bytes if it did, and no unfinished file beside
it. The result replaces the target only once it is whole.

Every cause of failure is run twice, without a target and over one with
known bytes. Under wine every row runs that Windows has a counterpart for
(the limits and mounts of the test's side apply to the wine process, and
wine turns a Ctrl-C typed on its console, or SIGINT, into the console's
Ctrl-C); each row skipped there names what Windows does instead.

Every coder of the build runs where the test checks what happens while a
coder runs or because of what it made: a container read or damaged, a run
interrupted while coding, a result written onto a full disk or past a limit,
a result replacing a target. Where the test checks what the driver does
around the bytes alone (who may use the file, where it is written, a
refusal before the source is read), the driver does the same for every
coder, and ANY_CODER stands for them all."""
import os
import re
import resource
import shutil
import signal
import stat
import struct
import subprocess
import tempfile
import time
import unittest

from cli_harness import (CODERS, FAILED, RUNNER, SANITIZED, WINE_RUNNER, ScratchTest, is_32_bit_program,
                         program_path, run, run_on_a_terminal, start_until_coding)
from test_file_faults import short_read_file

NATIVE_POSIX = os.name == "posix" and not RUNNER
# The Windows programs under wine, run from Linux: the limits, mounts and
# signals of this side reach the wine process that runs a program.
POSIX_SIDE = os.name == "posix" and (not RUNNER or WINE_RUNNER)
IS_ROOT = hasattr(os, "geteuid") and os.geteuid() == 0
ANY_CODER = CODERS[0]
CYCLES_FILE = "rkgraph.tim"
NOBODY = 65534  # the user and group "nobody"
# A file capability as the kernel stores it ("security.capability", revision
# 2: the magic with the effective flag, then the permitted and inheritable
# sets, low and high words).
VFS_CAP_REVISION_2 = 0x02000000
VFS_CAP_FLAGS_EFFECTIVE = 0x000001
CAP_DAC_READ_SEARCH = 2


def as_nobody():
    os.setgroups([])
    os.setgid(NOBODY)
    os.setuid(NOBODY)


def skip_unless_nobody_may_run(test):
    """Skips `test` where the user nobody cannot start the programs (a
    build in a folder only root may enter)."""
    try:
        subprocess.run([program_path(ANY_CODER)], preexec_fn=as_nobody, stdout=subprocess.DEVNULL, timeout=60)
    except PermissionError as e:
        test.skipTest("the user nobody cannot run the programs here: %s" % e)
OLD_TARGET = b"the user's old target, which no failure may touch"
TEXT = b"keep the target whole or leave it as it was; " * 2000
# Large enough that the slowest coder is still coding when a signal arrives.
LARGE = 48 << 20
# How a Windows program ends on the console's Ctrl-C (STATUS_CONTROL_C_EXIT,
# 0xC000013A), as the shell sees it under wine: its low byte.
CONTROL_C_EXIT = 0xC000013A & 0xFF


def unfinished_files(directory):
    """The new files a run writes before it replaces its target."""
    return sorted(n for n in os.listdir(directory) if ".talvorn-" in n)


def encoded(coder, data, directory):
    """The container `coder` makes of `data`, by a run in `directory`."""
    with open(os.path.join(directory, "plain"), "wb") as f:
        f.write(data)
    subprocess.run(RUNNER + [program_path(coder), "e", "plain", "made.ari"], cwd=directory,
                   stdout=subprocess.DEVNULL, check=True, timeout=300)
    with open(os.path.join(directory, "made.ari"), "rb") as f:
        return f.read()


def ending_signals():
    """(signal, the status the run then ends with) for each way a run can be
    ended from outside while it codes. On Linux every signal whose default
    ends the process, and None: the reader of the console's pipe goes away,
    as `... | head -1` does, and the output still waiting in the buffer meets
    the closed pipe before the target is replaced. Under wine SIGINT is the
    console's Ctrl-C, and SIGKILL ends the process as TerminateProcess does,
    with nothing run; Windows sends a program no other signal, and a closed
    pipe raises none there. A sanitized build's sanitizer takes the signals
    of faults (SIGSEGV, SIGBUS, SIGFPE), which the program then leaves it."""
    if WINE_RUNNER:
        return [(signal.SIGINT, CONTROL_C_EXIT), (signal.SIGKILL, -signal.SIGKILL)]
    ending = [signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGUSR1, signal.SIGUSR2,
              signal.SIGALRM, signal.SIGVTALRM, signal.SIGPROF, signal.SIGXCPU, signal.SIGIO, signal.SIGPWR,
              signal.SIGABRT, signal.SIGILL, signal.SIGTRAP, signal.SIGSYS, signal.SIGRTMIN, signal.SIGRTMAX,
              signal.SIGKILL, None]
    if not SANITIZED:
        ending += [signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE]
    return [(sig, -(sig or signal.SIGPIPE)) for sig in ending]


def limit(kind, size):
    # The kernel's SIGXFSZ, sent as the file size limit stops a write, is
    # left at its default: the program must not die of it. Under wine the
    # signal reaches the wine process, which a Windows program cannot tell to
    # ignore it, and so does the test: the write then fails as on a full disk.
    def apply():
        resource.setrlimit(kind, (size, size))
        if WINE_RUNNER:
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    return apply


class small_file_system:
    """A 256 KiB tmpfs mounted on a scratch folder, where one can be mounted
    (root on Linux); `mounted` tells whether it was."""

    def __init__(self, parent, name="small"):
        self.point = os.path.join(parent, name)
        os.mkdir(self.point)
        self.mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=256k", "tmpfs", self.point],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0

    def close(self):
        if self.mounted:
            subprocess.run(["umount", self.point], check=False)


def mount_small_file_system(test, name="small"):
    """A small_file_system in `test`'s scratch folder, unmounted when the
    test ends; the test is skipped where none can be mounted."""
    small = small_file_system(test.dir, name)
    test.addCleanup(small.close)
    if not small.mounted:
        test.skipTest("no file system can be mounted here (needs root on Linux)")
    return small.point


def free_bytes(directory):
    """The free room of the file system that holds `directory`."""
    st = os.statvfs(directory)
    return st.f_bfree * st.f_frsize


def mount_full_ext4(test, name="ext4"):
    """A 4 MiB ext4 image mounted on a scratch folder of `test`, filled but
    for about 256 KiB, unmounted when the test ends; the test is skipped where
    none can be made or mounted. Unlike tmpfs, ext4 keeps the room that a
    failed reservation took."""
    if not shutil.which("mkfs.ext4"):
        test.skipTest("needs mkfs.ext4 (e2fsprogs)")
    image, point = test.path(name + ".img"), test.path(name)
    with open(image, "wb") as f:
        f.truncate(4 << 20)
    subprocess.run(["mkfs.ext4", "-q", "-F", image], check=True, stdout=subprocess.DEVNULL)
    os.mkdir(point)
    if not mounted(point, "-o", "loop", image):
        test.skipTest("no loop device can be mounted here (needs root on Linux)")
    test.addCleanup(subprocess.run, ["umount", point], check=False)
    free = os.statvfs(point)
    with open(os.path.join(point, "filler"), "wb") as f:
        f.write(bytes(max(0, free.f_bavail * free.f_frsize - (256 << 10))))
    return point


class FailureTable(ScratchTest):
    """Each row: how to make the run fail, and the message it must print."""

    def check_row(self, name, coder, args, message=None, status=FAILED, cwd=None, tracer=(), **popen):
        cwd = cwd or self.dir
        target = os.path.join(cwd, args[-1])
        stdout = popen.pop("stdout", subprocess.PIPE)
        for old in (None, OLD_TARGET):
            with self.subTest(row=name, coder=coder, target="existing" if old else "absent"):
                if os.path.exists(target):
                    os.remove(target)
                if old:
                    with open(target, "wb") as f:
                        f.write(old)
                proc = subprocess.run(list(tracer) + RUNNER + [program_path(coder)] + args, cwd=cwd,
                                      stdout=stdout, stderr=subprocess.PIPE,
                                      timeout=300, **popen)
                self.assertEqual(proc.returncode, status)
                if message is not None:
                    out = proc.stdout.decode("latin-1").replace("\r\n", "\n")
                    self.assertTrue(out.endswith(message), out)
                if old:
                    with open(target, "rb") as f:
                        self.assertEqual(f.read(), old)
                else:
                    self.assertFalse(os.path.exists(target))
                self.assertEqual(unfinished_files(cwd), [])

    def test_damaged_input(self):
        self.write("short.ari", b"\x05\x00")
        self.write("claim.ari", bytes([1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF]))
        for coder in CODERS:
            container = encoded(coder, TEXT, self.dir)
            self.write("cut.ari", container[:len(container) // 2])
            self.check_row("truncated", coder, ["d", "cut.ari", "out"], "Input data corrupt\n")
            self.check_row("shorter than a header", coder, ["d", "short.ari", "out"], "Input data corrupt\n")
        # Only kolm_lb's decoder checks its counts.
        self.check_row("count out of range", "kolm_lb", ["d", "claim.ari", "out"], "Input data corrupt\n")

    @unittest.skipUnless(NATIVE_POSIX or (WINE_RUNNER and is_32_bit_program(program_path(CODERS[0]))),
                         "needs a limit set on the native process, or a 32-bit one")
    @unittest.skipIf(SANITIZED, "a sanitizer's shadow memory does not fit under the limit")
    def test_memory_that_cannot_be_had(self):
        # Nearly 4 GiB: more than a 32-bit Windows program's address space
        # holds, and more than the limit set on a Linux one.
        self.write("huge.ari", bytes([0xF0, 0xFF, 0xFF, 0xFF]) + bytes(16))
        address_space = {} if WINE_RUNNER else {"preexec_fn": limit(resource.RLIMIT_AS, 512 << 20)}
        for coder in CODERS:
            self.check_row("allocation", coder, ["d", "huge.ari", "out"], "Not enough memory for the buffers\n",
                           **address_space)

    @unittest.skipUnless(POSIX_SIDE, "resource limits are set on the process this side starts only")
    def test_write_error(self):
        # The file size limit stops the one write part way, as a full disk
        # does; the kernel's signal for it must not end the run first.
        self.write("text", TEXT)
        for coder in CODERS:
            self.check_row("file size limit", coder, ["e", "text", "out"],
                           "Encoded Successfully.\nCannot write target file\n",
                           preexec_fn=limit(resource.RLIMIT_FSIZE, 4096))

    @unittest.skipUnless(POSIX_SIDE and short_read_file(), "no file that reads short here")
    def test_source_that_reads_short(self):
        # A file that gives fewer bytes than its size, as one that shrinks
        # while it is read does; the run stops before any coder starts.
        self.check_row("short read", ANY_CODER, ["e", short_read_file(), "out"], "Cannot read source file\n")

    @unittest.skipUnless(NATIVE_POSIX and IS_ROOT, "needs files of /proc that only root may read, and strace")
    def test_source_read_error(self):
        # A read that fails is never the source's end, at the first read of
        # a file that says it holds 0 bytes (/proc/self/clear_refs, which
        # cannot be read) or after its first bytes (strace fails the second
        # read of /proc/version).
        skip_unless_strace_may_trace(self)
        version = ["-P", "/proc/version", "-e", "trace=read", "-e", "inject=read:error=EIO:when=2"]
        for row, source, tracer in (("the first read fails", "/proc/self/clear_refs", ()),
                                    ("a later read fails", "/proc/version", traced(*version))):
            self.check_row(row, ANY_CODER, ["e", source, "out"], "Cannot read source file\n", tracer=tracer,
                           env=UNTRACED_LEAK_CHECK)

    @unittest.skipUnless(POSIX_SIDE, "needs a tmpfs mount")
    def test_full_file_system(self):
        small = mount_small_file_system(self)
        self.write("noise", os.urandom(1 << 20))
        for coder in CODERS:
            self.check_row("disk full", coder, ["e", os.path.join("..", "noise"), "out"],
                           "Encoded Successfully.\nCannot write target file\n", cwd=small)

    @unittest.skipUnless(NATIVE_POSIX, "Windows has no SIGPIPE: a console write into a closed pipe fails "
                                       "and the run goes on to its end")
    def test_broken_pipe_on_the_console(self):
        # As `talvorn e src out | true`: the reader is gone before the first
        # line reaches it, which is before any coder starts.
        self.write("text", TEXT)
        read_end, write_end = os.pipe()
        os.close(read_end)
        self.addCleanup(os.close, write_end)
        self.check_row("broken pipe", ANY_CODER, ["e", "text", "out"], status=-signal.SIGPIPE, stdout=write_end)

    @unittest.skipUnless(POSIX_SIDE, "signals are sent to the process this side starts only")
    def test_signals_mid_run(self):
        # Each sent while the coder runs (see ending_signals). The closed
        # pipe's run goes on to the end of the coding, so it codes a smaller
        # source.
        self.write("large", os.urandom(LARGE))
        self.write("medium", os.urandom(LARGE // 16))
        for coder in CODERS:
            for sig, status in ending_signals():
                for old in (None, OLD_TARGET):
                    name = sig.name if sig else "closed pipe"
                    with self.subTest(coder=coder, signal=name, target="existing" if old else "absent"):
                        self.interrupt(coder, sig, status, old)

    def interrupt(self, coder, sig, status, old):
        target = self.path("out")
        if os.path.exists(target):
            os.remove(target)
        if old:
            self.write("out", old)
        source = "large" if sig else "medium"
        proc = start_until_coding(coder, ["e", source, "out"], self.dir)
        # The unfinished target exists while the coder runs.
        self.assertEqual(len(unfinished_files(self.dir)), 1)
        if sig is None:
            proc.stdout.close()
        else:
            proc.send_signal(sig)
            proc.stdout.read()
            proc.stdout.close()
        self.assertEqual(proc.wait(timeout=60), status)
        if old:
            self.assertEqual(self.read("out"), old)
        else:
            self.assertFalse(os.path.exists(target))
        if sig == signal.SIGKILL:
            # Nothing can run after a kill; only the new file may be left.
            for name in unfinished_files(self.dir):
                os.remove(self.path(name))
        self.assertEqual(unfinished_files(self.dir), [])

    @unittest.skipUnless(NATIVE_POSIX, "a signal a program is started to ignore is POSIX's")
    def test_ignored_signals_stay_ignored(self):
        # Started as under nohup, SIGHUP ignored: the hang-up that arrives
        # while the coder runs does not end the run, which replaces the
        # target with the whole result.
        self.write("large", os.urandom(LARGE))
        self.write("out", OLD_TARGET)
        proc = start_until_coding(ANY_CODER, ["e", "large", "out"], self.dir,
                                  preexec_fn=lambda: signal.signal(signal.SIGHUP, signal.SIG_IGN))
        proc.send_signal(signal.SIGHUP)
        proc.stdout.read()
        proc.stdout.close()
        self.assertEqual(proc.wait(timeout=300), 0)
        self.assertEqual(self.read("out")[:4], struct.pack("<I", LARGE))
        self.assertEqual(unfinished_files(self.dir), [])

    @unittest.skipUnless(POSIX_SIDE, "needs a terminal this side can type into")
    def test_ctrl_c_typed_on_the_console(self):
        # Typed on a terminal, Ctrl-C is SIGINT for a Linux program; wine's
        # console on the terminal turns it into the console's Ctrl-C event.
        self.write("large", os.urandom(LARGE))
        for coder in CODERS:
            for old in (None, OLD_TARGET):
                with self.subTest(coder=coder, target="existing" if old else "absent"):
                    if os.path.exists(self.path("out")):
                        os.remove(self.path("out"))
                    if old:
                        self.write("out", old)
                    status, shown = run_on_a_terminal([program_path(coder), "e", "large", "out"], self.dir,
                                                      keys_once_coding=b"\x03")
                    self.assertEqual(status, CONTROL_C_EXIT if WINE_RUNNER else -signal.SIGINT, shown)
                    if old:
                        self.assertEqual(self.read("out"), old)
                    else:
                        self.assertFalse(os.path.exists(self.path("out")))
                    self.assertEqual(unfinished_files(self.dir), [])

    @unittest.skipUnless(WINE_RUNNER, "only Windows refuses to replace a file another program holds open")
    def test_target_held_open_by_another_program(self):
        # cmd holds the file of its redirection open, shared for reading and
        # writing but not for deletion, while `set /p` waits for a line. The
        # run retries the replacement for about a second, then gives up.
        self.write("text", TEXT)
        self.write("out", OLD_TARGET)
        holder = subprocess.Popen([RUNNER[0], "cmd", "/c", "set /p line=held>> out"], cwd=self.dir,
                                  stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(holder.wait, 60)
        self.addCleanup(holder.stdin.close)
        deadline = time.monotonic() + 60
        while not self.read("out").endswith(b"held"):
            self.assertLess(time.monotonic(), deadline, "cmd did not open the file")
            time.sleep(0.05)
        held = self.read("out")
        for coder in CODERS:
            with self.subTest(coder=coder):
                r = self.run_coder(coder, "text", "out")
                self.assertEqual(r.status, FAILED)
                self.assertTrue(r.out.endswith("Encoded Successfully.\nCannot write target file\n"), r.out)
                self.assertEqual(self.read("out"), held)
                self.assertEqual(unfinished_files(self.dir), [])


class Replacing(ScratchTest):
    def setUp(self):
        super().setUp()
        self.write("text", TEXT)

    def test_result_replaces_an_existing_target(self):
        for coder in CODERS:
            with self.subTest(coder=coder):
                expected = encoded(coder, TEXT, self.dir)
                self.write("out", OLD_TARGET)
                r = self.run_coder(coder, "text", "out")
                self.assertEqual(r.status, 0)
                self.assertEqual(self.read("out"), expected)
                self.assertEqual(unfinished_files(self.dir), [])

    def test_default_targets(self):
        for coder in CODERS:
            with self.subTest(coder=coder):
                self.write("talvorn.ari", OLD_TARGET)
                self.write("talvorn.unp", OLD_TARGET)
                self.assertEqual(self.run_coder(coder, "text").status, 0)
                self.assertEqual(self.read("talvorn.ari"), encoded(coder, TEXT, self.dir))
                self.assertEqual(self.run_coder(coder, "d", "talvorn.ari").status, 0)
                self.assertEqual(self.read("talvorn.unp"), TEXT)
                self.assertEqual(unfinished_files(self.dir), [])

    def test_two_runs_to_one_target_leave_one_whole_result(self):
        # Two processes replacing one file: the driver's doing, whatever
        # the coder.
        other = TEXT[::-1] * 8
        self.write("other", other)
        results = {encoded(ANY_CODER, TEXT, self.dir), encoded(ANY_CODER, other, self.dir)}
        program = program_path(ANY_CODER)
        for _ in range(10):
            runs = [subprocess.Popen(RUNNER + [program, source, "out"], cwd=self.dir,
                                     stdout=subprocess.DEVNULL) for source in ("text", "other")]
            self.assertEqual([p.wait(timeout=300) for p in runs], [0, 0])
            self.assertIn(self.read("out"), results)
            self.assertEqual(unfinished_files(self.dir), [])

    @unittest.skipUnless(NATIVE_POSIX, "Windows files have no permission bits to carry; a read-only "
                                       "file is refused, as test_read_only_target_is_refused checks")
    def test_permission_bits(self):
        self.write("out", OLD_TARGET)
        os.chmod(self.path("out"), 0o640)
        self.assertEqual(self.run_coder(ANY_CODER, "text", "out").status, 0)
        self.assertEqual(stat.S_IMODE(os.stat(self.path("out")).st_mode), 0o640)
        # A new file takes 0666 less the umask, as a plain create does.
        mask = os.umask(0o022)
        os.umask(mask)
        self.assertEqual(self.run_coder(ANY_CODER, "text", "new").status, 0)
        self.assertEqual(stat.S_IMODE(os.stat(self.path("new")).st_mode), 0o666 & ~mask)

    @unittest.skipUnless(NATIVE_POSIX or WINE_RUNNER, "needs a file this side can make read-only")
    def test_read_only_target_is_refused(self):
        # Root writes a file whatever its permission bits, so root runs the
        # Linux program as another user. Under wine a file without write
        # bits has the read-only attribute, whoever runs the program.
        as_another_user = IS_ROOT and not WINE_RUNNER
        if as_another_user:
            skip_unless_nobody_may_run(self)
        self.write("out", OLD_TARGET)
        os.chmod(self.path("out"), 0o444)
        os.chmod(self.dir, 0o777)
        r = self.run_coder(ANY_CODER, "text", "out", preexec_fn=as_nobody if as_another_user else None)
        self.assertEqual(r.status, FAILED)
        self.assertIn("Cannot create target file\n", r.out)
        self.assertEqual(self.read("out"), OLD_TARGET)

    @unittest.skipUnless(NATIVE_POSIX, "a Windows rename replaces a symbolic link itself, not the file "
                                       "it points at; test_other_hard_links_keep_the_old_bytes runs there")
    def test_links(self):
        expected = encoded(ANY_CODER, TEXT, self.dir)
        os.mkdir(self.path("sub"))
        self.write(os.path.join("sub", "real"), OLD_TARGET)
        os.symlink(os.path.join("sub", "real"), self.path("link"))
        os.symlink("missing_dest", self.path(os.path.join("sub", "dangling")))
        os.link(self.path(os.path.join("sub", "real")), self.path("other_name"))
        for target in ("link", os.path.join("sub", "dangling")):
            self.assertEqual(self.run_coder(ANY_CODER, "text", target).status, 0)
        # The links stay links; the files they point at get the result.
        self.assertEqual(os.readlink(self.path("link")), os.path.join("sub", "real"))
        self.assertEqual(self.read(os.path.join("sub", "real")), expected)
        self.assertEqual(self.read(os.path.join("sub", "missing_dest")), expected)
        # The replaced name has the new file; another hard link keeps the old.
        self.assertEqual(self.read("other_name"), OLD_TARGET)
        self.assertEqual(unfinished_files(self.dir) + unfinished_files(self.path("sub")), [])

    @unittest.skipUnless(WINE_RUNNER, "test_links checks hard links with the other links")
    def test_other_hard_links_keep_the_old_bytes(self):
        self.write("out", OLD_TARGET)
        os.link(self.path("out"), self.path("other_name"))
        self.assertEqual(self.run_coder(ANY_CODER, "text", "out").status, 0)
        self.assertEqual(self.read("out"), encoded(ANY_CODER, TEXT, self.dir))
        self.assertEqual(self.read("other_name"), OLD_TARGET)
        self.assertEqual(unfinished_files(self.dir), [])

    @unittest.skipUnless(NATIVE_POSIX, "Windows has neither /dev/null nor /dev/stdout; its NUL is "
                                       "checked by test_null_device_is_written_directly")
    def test_devices_are_written_directly(self):
        r = self.run_coder(ANY_CODER, "text", "/dev/null")
        self.assertEqual(r.status, 0)
        self.assertTrue(stat.S_ISCHR(os.stat("/dev/null").st_mode))
        self.assertEqual(unfinished_files("/dev"), [])
        proc = subprocess.run([program_path(ANY_CODER), "text", "/dev/stdout"], cwd=self.dir,
                              stdout=subprocess.PIPE, timeout=300)
        self.assertEqual(proc.returncode, 0)
        self.assertIn(encoded(ANY_CODER, TEXT, self.dir), proc.stdout)

    @unittest.skipUnless(NATIVE_POSIX and os.path.exists("/proc/self/fd"), "the names of a process's own "
                                       "descriptors are Linux's")
    def test_own_descriptors_are_written_to(self):
        # A target that names one of the program's descriptors, here
        # standard output opened for appending (`>> log`): the result goes
        # where that descriptor writes, after what the log held, and the log
        # stays the file it writes to. One open for reading only is refused.
        expected = encoded(ANY_CODER, TEXT, self.dir)
        for name in ("/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"):
            with self.subTest(target=name):
                self.write("log", b"earlier\n")
                with open(self.path("log"), "ab") as log:
                    proc = subprocess.run([program_path(ANY_CODER), "text", name], cwd=self.dir, stdout=log,
                                          timeout=300)
                    log.write(b"later\n")
                self.assertEqual(proc.returncode, 0)
                written = self.read("log")
                self.assertTrue(written.startswith(b"earlier\nTALVORN"), written[:40])
                self.assertTrue(written.endswith(b"Encoded Successfully.\n" + expected + b"later\n"), written[-40:])
        self.write("input", OLD_TARGET)
        with open(self.path("input"), "rb") as standard_input:
            proc = subprocess.run([program_path(ANY_CODER), "text", "/dev/stdin"], cwd=self.dir,
                                  stdin=standard_input, stdout=subprocess.PIPE, timeout=300)
        self.assertEqual(proc.returncode, FAILED)
        self.assertIn(b"Cannot create target file\n", proc.stdout)
        self.assertEqual(self.read("input"), OLD_TARGET)
        self.assertEqual(unfinished_files(self.dir), [])

    @unittest.skipUnless(WINE_RUNNER, "the device NUL is Windows'")
    def test_null_device_is_written_directly(self):
        r = self.run_coder(ANY_CODER, "text", "NUL")
        self.assertEqual(r.status, 0)
        self.assertEqual(sorted(os.listdir(self.dir)), ["text"])

    @unittest.skipUnless(NATIVE_POSIX, "Windows file systems hold no FIFOs (its named pipes live "
                                       "under \\\\.\\pipe\\)")
    def test_fifos_nobody_serves_are_refused_at_once(self):
        # A FIFO as source with no writer, as target with no reader: waiting
        # would block the run before it starts.
        os.mkfifo(self.path("fifo"))
        for args, message in ((["fifo", "out"], "Cannot open source file\n"),
                              (["text", "fifo"], "Cannot create target file\n")):
            with self.subTest(args=args):
                started = time.monotonic()
                r = self.run_coder(ANY_CODER, *args, timeout=30)
                self.assertEqual(r.status, FAILED)
                self.assertIn(message, r.out)
                self.assertLess(time.monotonic() - started, 20)
                self.assertFalse(os.path.exists(self.path("out")))

    @unittest.skipUnless(NATIVE_POSIX, "descriptors 0-2 are closed through POSIX calls; Windows' C runtime "
                                       "holds them for the standard handles even when those are missing")
    def test_closed_standard_descriptors(self):
        # Started without them, the program must not let the files it opens
        # take their numbers: its console texts would go into them (here
        # into the old target, whose other name must keep its bytes).
        container = encoded(ANY_CODER, TEXT, self.dir)
        for args, closed, made in ((["e", "text", "out"], (0, 1), container),
                                   (["d", "made.ari", "out"], (0, 1, 2), TEXT)):
            with self.subTest(args=args, closed=closed):
                self.write("out", OLD_TARGET)
                if os.path.exists(self.path("other_name")):
                    os.remove(self.path("other_name"))
                os.link(self.path("out"), self.path("other_name"))
                proc = subprocess.run([program_path(ANY_CODER)] + args, cwd=self.dir, timeout=300,
                                      preexec_fn=lambda: [os.close(fd) for fd in closed])
                self.assertEqual(proc.returncode, 0)
                self.assertEqual(self.read("out"), made)
                self.assertEqual(self.read("other_name"), OLD_TARGET)

    @unittest.skipUnless(NATIVE_POSIX, "the path limit is Linux's; Windows has MAX_PATH, 260 UTF-16 units, "
                                       "which wine does not keep")
    def test_longest_paths(self):
        # Any path the system takes for a file (up to 4095 bytes) is a target,
        # though the new file's name is 16 bytes longer than the target's.
        for length in (4080, 4095):
            with self.subTest(length=length):
                parts = ["d%d" % length + "d" * 250] * 15
                name = "t" * (length - len("/".join(parts)) - 1)
                long_path = "/".join(parts + [name])
                self.assertEqual(len(long_path), length)
                directory = os.open(self.dir, os.O_RDONLY)
                for part in parts:
                    os.mkdir(part, dir_fd=directory)
                    inner = os.open(part, os.O_RDONLY, dir_fd=directory)
                    os.close(directory)
                    directory = inner
                self.addCleanup(os.close, directory)
                for _ in ("absent", "existing"):
                    self.assertEqual(self.run_coder(ANY_CODER, "text", long_path).status, 0)
                self.assertEqual(sorted(os.listdir(directory)), [name])
                self.assertEqual(self.run_coder(ANY_CODER, "d", long_path, "back").status, 0)
                self.assertEqual(self.read("back"), TEXT)

    @unittest.skipUnless(WINE_RUNNER, "MAX_PATH is Windows'")
    def test_paths_near_max_path(self):
        # Targets whose full path fits in MAX_PATH (259 characters and the
        # end), while from 244 characters on the new file's path, 16 longer,
        # does not: it is reached in the \\?\ form, which wine takes as
        # Windows does (though wine keeps no limit that shows the fault).
        windows_dir = "Z:" + os.path.realpath(self.dir).replace("/", "\\")
        name = "target.ari"
        for length in (243, 244, 259):
            with self.subTest(length=length):
                folder = "d" * (length - len(windows_dir) - len(name) - 2)
                os.mkdir(self.path(folder))
                target = folder + "\\" + name
                self.assertEqual(len(windows_dir + "\\" + target), length)
                for _ in ("absent", "existing"):
                    self.assertEqual(self.run_coder(ANY_CODER, "text", target).status, 0)
                self.assertEqual(os.listdir(self.path(folder)), [name])
                self.assertEqual(self.run_coder(ANY_CODER, "d", target, "back").status, 0)
                self.assertEqual(self.read("back"), TEXT)

    @unittest.skipUnless(NATIVE_POSIX and os.path.exists("/proc/self/cmdline"), "needs /proc")
    def test_sources_whose_size_says_less(self):
        # A file of /proc says it holds 0 bytes; it holds what a read gives,
        # here the program's own arguments, made longer than any one read by
        # arguments after the target, which the program ignores.
        with open("/proc/version", "rb") as f:
            version = f.read()
        program = program_path(ANY_CODER)
        arguments = [program, "e", "/proc/self/cmdline", "out"] + ["ignored " * 4000] * 8
        for args, expected in (([program, "e", "/proc/version", "out"], version),
                               (arguments, b"".join(a.encode() + b"\0" for a in arguments))):
            with self.subTest(source=args[2]):
                subprocess.run(args, cwd=self.dir, stdout=subprocess.DEVNULL, check=True, timeout=300)
                self.assertEqual(self.run_coder(ANY_CODER, "d", "out", "back").status, 0)
                self.assertEqual(self.read("back"), expected)


def access_of(path):
    """What decides who may use the file at `path`: owner, group, mode and
    every extended attribute, the ACL ("system.posix_acl_access") among
    them."""
    st = os.stat(path)
    return {"owner": (st.st_uid, st.st_gid), "mode": oct(stat.S_IMODE(st.st_mode)),
            "attributes": {name: os.getxattr(path, name) for name in sorted(os.listxattr(path))}}


def kernel_setting(name):
    """A value of /proc/sys/fs, or None where there is none."""
    try:
        with open("/proc/sys/fs/" + name) as f:
            return f.read().strip()
    except OSError:
        return None


def set_kernel_settings(test, **values):
    """Sets the values of /proc/sys/fs named in `values` for the rest of
    `test`, and the old ones back after it; skips `test` where they cannot
    be set. The tests that set them are all in this file, which runs its
    tests one after the other."""
    for name, value in values.items():
        old = kernel_setting(name)
        if old == str(value):
            continue
        try:
            with open("/proc/sys/fs/" + name, "w") as f:
                f.write(str(value))
        except OSError as e:
            test.skipTest("fs.%s cannot be set to %s here: %s" % (name, value, e))

        def restore(name=name, old=old):
            with open("/proc/sys/fs/" + name, "w") as f:
                f.write(old)
        test.addCleanup(restore)


def sticky_directory(test, name="sticky"):
    """A sticky, world-writable directory of root's, as /tmp is."""
    os.mkdir(test.path(name))
    os.chmod(test.path(name), 0o1777)
    return name


def traced(*strace_args):
    """The command that runs a program under strace with `strace_args`
    (filters, injected faults), its trace thrown away."""
    return ["strace", "-o", "/dev/null"] + list(strace_args)


def skip_unless_strace_may_trace(test):
    if not shutil.which("strace"):
        test.skipTest("needs strace")
    proc = subprocess.run(traced("true"), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=60)
    if proc.returncode != 0:
        test.skipTest("strace may not trace here: " + proc.stderr.decode(errors="replace"))


def stopped_at_first_open(test, target, program_args):
    """Starts the program of `program_args` under strace in the test's
    folder, a SIGSTOP injected into its first open of `target`; returns the
    tracer and the program's pid once the program is in that stop. The
    trace tells when: a process in a tracing stop looks the same at every
    stop, and a SIGCONT sent while the SIGSTOP is still being delivered is
    lost, leaving the program stopped for good."""
    trace_fd, trace = tempfile.mkstemp(prefix="talvorn-trace-")
    os.close(trace_fd)
    test.addCleanup(os.remove, trace)
    tracer = subprocess.Popen(["strace", "-o", trace, "-P", target, "-e", "trace=openat",
                               "-e", "inject=openat:signal=SIGSTOP:when=1"] + list(program_args),
                              cwd=test.dir, stdout=subprocess.PIPE, env=UNTRACED_LEAK_CHECK)
    test.addCleanup(tracer.wait, 60)
    test.addCleanup(tracer.stdout.close)
    test.addCleanup(lambda: tracer.poll() is None and tracer.kill())
    children_of_the_tracer = "/proc/%d/task/%d/children" % (tracer.pid, tracer.pid)
    if not os.path.exists(children_of_the_tracer):
        tracer.kill()
        raise unittest.SkipTest("this kernel does not list a process's children in /proc")
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        with open(trace) as f:
            stopped = "--- stopped by SIGSTOP ---" in f.read()
        if stopped:
            with open(children_of_the_tracer) as f:
                children = [int(pid) for pid in f.read().split()]
            if len(children) == 1:
                return tracer, children[0]
        if tracer.poll() is not None:
            raise AssertionError("the traced program ended before it was stopped")
        time.sleep(0.01)
    raise AssertionError("the traced program was not stopped")


def setfacl(*args):
    subprocess.run(["setfacl"] + list(args), check=True)


def set_mode(mode, owner=(0, 0)):
    def apply(path):
        os.chown(path, *owner)
        os.chmod(path, mode)
    return apply


@unittest.skipUnless(NATIVE_POSIX and IS_ROOT, "owners, ACLs and other users need root on Linux")
class WhoMayUseTheFile(ScratchTest):
    """The replaced file keeps everything that decides who may use it. Where
    a new file cannot be given it, the old file is written in place."""

    def setUp(self):
        super().setUp()
        os.chmod(self.dir, 0o755)
        self.write("text", TEXT)
        self.expected = encoded(ANY_CODER, TEXT, self.dir)

    def old_target(self, directory, directory_mode, directory_owner=(0, 0)):
        os.mkdir(self.path(directory))
        target = os.path.join(directory, "out")
        self.write(target, OLD_TARGET)
        os.chown(self.path(directory), *directory_owner)
        os.chmod(self.path(directory), directory_mode)
        return target

    def test_carried_to_the_new_file(self):
        rows = (("a user's setuid program", set_mode(0o4755, (NOBODY, NOBODY))),
                ("setgid for another group", set_mode(0o2750, (0, NOBODY))),
                ("an ACL wider than the owning group", lambda p: (os.chmod(p, 0o600), setfacl("-m", "u:nobody:rw", p))),
                ("the directory's default ACL, none on the file",
                 lambda p: setfacl("-d", "-m", "u:nobody:rwx", os.path.dirname(p))),
                ("extended attributes", lambda p: os.setxattr(p, "user.origin", b"camera 2")))
        for number, (row, prepare) in enumerate(rows):
            with self.subTest(row=row):
                if "ACL" in row and not shutil.which("setfacl"):
                    self.skipTest("needs setfacl (the acl package)")
                target = self.old_target("d%d" % number, 0o755)
                try:
                    prepare(self.path(target))
                except (OSError, subprocess.CalledProcessError) as e:
                    self.skipTest("the scratch folder's file system does not keep this: %s" % e)
                before = access_of(self.path(target))
                old_file = os.stat(self.path(target)).st_ino
                self.assertEqual(self.run_coder(ANY_CODER, "text", target).status, 0)
                self.assertEqual(self.read(target), self.expected)
                self.assertNotEqual(os.stat(self.path(target)).st_ino, old_file)
                self.assertEqual(access_of(self.path(target)), before)
        # A new target is made as any new file: 0666 less the umask, or what
        # the directory's default ACL gives.
        made_by_hand = self.path(os.path.join("d3", "by_hand"))
        os.close(os.open(made_by_hand, os.O_WRONLY | os.O_CREAT, 0o666))
        self.assertEqual(self.run_coder(ANY_CODER, "text", os.path.join("d3", "new")).status, 0)
        self.assertEqual(access_of(self.path(os.path.join("d3", "new"))), access_of(made_by_hand))

    def test_written_in_place(self):
        # Run by another user, who may write the old file but not give a new
        # one what it has, or not put a new one in its place.
        skip_unless_nobody_may_run(self)
        rows = (("a directory that takes no new files", (0o555, (0, 0)), set_mode(0o644, (NOBODY, NOBODY))),
                ("a sticky directory, another user's file", (0o1777, (0, 0)), set_mode(0o666)),
                ("another user's file in this user's directory", (0o755, (NOBODY, NOBODY)), set_mode(0o666)),
                ("another user's setuid file", (0o755, (NOBODY, NOBODY)), set_mode(0o4777)))
        for number, (row, (directory_mode, directory_owner), prepare) in enumerate(rows):
            with self.subTest(row=row):
                target = self.old_target("d%d" % number, directory_mode, directory_owner)
                prepare(self.path(target))
                before = os.stat(self.path(target))
                r = self.run_coder(ANY_CODER, "text", target, preexec_fn=as_nobody)
                self.assertEqual(r.status, 0, r.out)
                self.check_in_place(target, before)
                after = os.stat(self.path(target))
                # A write by a user without privilege clears setuid and
                # setgid; nothing else of the mode changes.
                self.assertEqual(stat.S_IMODE(after.st_mode), stat.S_IMODE(before.st_mode) & ~0o6000)

    def test_mounted_over(self):
        # A file mounted over the target's path cannot be renamed onto; in a
        # read-only mount no new file can be made beside it either.
        for number, row in enumerate(("a writable directory", "a read-only mount")):
            with self.subTest(row=row):
                target = self.old_target("d%d" % number, 0o755)
                directory = self.path(os.path.dirname(target))
                if row == "a read-only mount":
                    if not mounted(directory, "--bind", directory):
                        self.skipTest("no folder can be mounted here")
                    self.addCleanup(subprocess.run, ["umount", directory], check=False)
                    self.assertTrue(mounted(directory, "-o", "remount,bind,ro"))
                other = self.write("other%d" % number, b"mounted over the target")
                if not mounted(self.path(target), "--bind", self.path(other)):
                    self.skipTest("no file can be mounted here")
                self.addCleanup(subprocess.run, ["umount", self.path(target)], check=False)
                before = os.stat(self.path(target))
                r = self.run_coder(ANY_CODER, "text", target)
                self.assertEqual(r.status, 0, r.out)
                self.check_in_place(target, before)
                self.assertEqual(self.read(other), self.expected)

    @unittest.skipUnless(shutil.which("strace"), "needs strace")
    def test_signal_waits_for_the_write_in_place(self):
        # An ending signal that arrives while the old file is written in
        # place (strace delivers SIGTERM as the first write returns) takes
        # effect once the whole result is there: the old file, longer than
        # the result, does not keep a tail of its old bytes.
        skip_unless_strace_may_trace(self)
        target = self.old_target("d", 0o755)
        other = self.write("other", OLD_TARGET * 4000)
        if not mounted(self.path(target), "--bind", self.path(other)):
            self.skipTest("no file can be mounted here")
        self.addCleanup(subprocess.run, ["umount", self.path(target)], check=False)
        proc = subprocess.run(traced("-e", "trace=pwrite64", "-e", "inject=pwrite64:signal=SIGTERM:when=1",
                                     program_path(ANY_CODER), "text", target), env=UNTRACED_LEAK_CHECK,
                              cwd=self.dir, stdout=subprocess.DEVNULL, timeout=300)
        self.assertEqual(proc.returncode, -signal.SIGTERM)
        self.assertEqual(self.read(other), self.expected)

    def test_append_only_directory(self):
        # A directory that takes new files but lets none go (chattr +a): an
        # old target is written in place, and no file that could not be
        # removed again is made, so a new target is refused.
        os.mkdir(self.path("kept"))
        target = self.write(os.path.join("kept", "out"), OLD_TARGET)
        if not shutil.which("chattr") or subprocess.run(["chattr", "+a", self.path("kept")],
                                                        stderr=subprocess.DEVNULL).returncode != 0:
            self.skipTest("no folder can be made append-only here (chattr, e2fsprogs)")
        self.addCleanup(subprocess.run, ["chattr", "-a", self.path("kept")], check=False)
        before = os.stat(self.path(target))
        r = self.run_coder(ANY_CODER, "text", target)
        self.assertEqual(r.status, 0, r.out)
        self.check_in_place(target, before)
        r = self.run_coder(ANY_CODER, "text", os.path.join("kept", "new"))
        self.assertEqual(r.status, FAILED)
        self.assertIn("Cannot create target file\n", r.out)
        self.assertEqual(sorted(os.listdir(self.path("kept"))), ["out"])
        # Where this user cannot read the directory's flags (it may search
        # and write it, not list it), the new file is made, and once its
        # rename is refused it cannot be removed: the run then fails rather
        # than leave it beside a result written in place.
        skip_unless_nobody_may_run(self)
        subprocess.run(["chattr", "-a", self.path("kept")], check=True)
        for path in (self.path(target), self.path("kept")):
            os.chown(path, NOBODY, NOBODY)
        os.chmod(self.path("kept"), 0o300)
        subprocess.run(["chattr", "+a", self.path("kept")], check=True)
        r = self.run_coder(ANY_CODER, "text", target, preexec_fn=as_nobody)
        self.assertEqual(r.status, FAILED, r.out)
        self.assertTrue(r.out.endswith("Cannot write target file\n"), r.out)
        self.assertEqual(self.read(target), self.expected)  # as the first run left it

    def test_in_place_on_a_full_disk(self):
        # The room is reserved, without changing the file's size, and the
        # file size limit checked, before the old bytes are touched: a full
        # disk or the limit leaves the old file as it was, its size
        # included, even where it is written in place; and with /r,
        # "rkgraph.tim" (here one that could be replaced) as it was too.
        skip_unless_nobody_may_run(self)
        self.write("noise", os.urandom(1 << 20))
        os.mkdir(self.path("work"))
        os.chown(self.path("work"), NOBODY, NOBODY)
        # Each row: where the target is (its own file system, whose free
        # room nothing else changes, or the scratch folder's), and how its
        # run is started.
        rows = (("a full tmpfs", lambda: mount_small_file_system(self), True, as_nobody),
                ("a full ext4", lambda: mount_full_ext4(self), True, as_nobody),
                ("the file size limit", lambda: os.mkdir(self.path("limited")) or self.path("limited"), False,
                 lambda: (as_nobody(), limit(resource.RLIMIT_FSIZE, 64 << 10)())))
        for row, place, own_file_system, preexec in rows:
            directory = place()
            target = os.path.join(directory, "out")
            self.write(target, OLD_TARGET)
            os.chmod(self.path(target), 0o666)
            os.chmod(directory, 0o555)
            before = os.stat(self.path(target))
            free_before = free_bytes(directory)
            for coder in CODERS:
                for timing in ([], ["/r"]):
                    with self.subTest(row=row, coder=coder, timing=timing):
                        self.write(os.path.join("work", CYCLES_FILE), b"old time")
                        os.chown(self.path(os.path.join("work", CYCLES_FILE)), NOBODY, NOBODY)
                        r = run(coder, timing + [self.path("noise"), target], self.path("work"), preexec_fn=preexec)
                        self.assertEqual(r.status, FAILED)
                        self.assertIn("Encoded Successfully.\n", r.out)
                        self.assertTrue(r.out.endswith("Cannot write target file\n"), r.out)
                        self.assertEqual(self.read(target), OLD_TARGET)
                        self.assertEqual(os.stat(self.path(target)).st_ino, before.st_ino)
                        if own_file_system:
                            # Nor is the room that the failed reservation
                            # took, but a block or two the file's map may keep.
                            self.assertGreaterEqual(free_bytes(directory), free_before - (16 << 10))
                        self.assertEqual(self.read(os.path.join("work", CYCLES_FILE)), b"old time")
                        self.assertEqual(unfinished_files(directory) + unfinished_files(self.path("work")), [])

    def test_link_protection_applies(self):
        # Root writing through a link that another user planted in a sticky,
        # world-writable directory: the system refuses to follow it, as for
        # the shell's '>', and so does the program.
        set_kernel_settings(self, protected_symlinks=1)
        sticky = sticky_directory(self)
        self.write("victim", OLD_TARGET)
        link = self.path(os.path.join(sticky, "link"))
        os.symlink(self.path("victim"), link)
        os.lchown(link, NOBODY, NOBODY)
        r = self.run_coder(ANY_CODER, "text", os.path.join(sticky, "link"))
        self.assertEqual(r.status, FAILED)
        self.assertIn("Cannot create target file\n", r.out)
        self.assertEqual(self.read("victim"), OLD_TARGET)
        self.assertEqual(unfinished_files(self.dir) + unfinished_files(self.path(sticky)), [])

    def test_link_planted_after_the_first_look(self):
        # The program is stopped right after its first open of the target
        # found nothing; another user then plants a link there to root's
        # file. What follows must not follow it where the kernel would not.
        skip_unless_strace_may_trace(self)
        set_kernel_settings(self, protected_symlinks=1)
        sticky = sticky_directory(self)
        self.write("victim", OLD_TARGET)
        target = self.path(os.path.join(sticky, "out"))
        tracer, program = stopped_at_first_open(self, target, [program_path(ANY_CODER), "text", target])
        os.symlink(self.path("victim"), target)
        os.lchown(target, NOBODY, NOBODY)
        os.kill(program, signal.SIGCONT)
        out = tracer.stdout.read().decode("latin-1")
        self.assertEqual(tracer.wait(timeout=60), FAILED, out)
        self.assertIn("Cannot create target file\n", out)
        self.assertEqual(self.read("victim"), OLD_TARGET)
        self.assertEqual(unfinished_files(self.dir) + unfinished_files(self.path(sticky)), [])

    def test_protected_files_of_another_user(self):
        # Another user's file or FIFO (with a reader) in a sticky,
        # world-writable directory, which fs.protected_regular and
        # fs.protected_fifos keep from root's '>'; the program must be
        # refused as '>' is.
        set_kernel_settings(self, protected_regular=1, protected_fifos=1)
        sticky = sticky_directory(self)
        for row in ("regular file", "FIFO"):
            with self.subTest(row=row):
                target = os.path.join(sticky, row.replace(" ", "_"))
                if row == "FIFO":
                    os.mkfifo(self.path(target), 0o666)
                    reader = os.open(self.path(target), os.O_RDONLY | os.O_NONBLOCK)
                    self.addCleanup(os.close, reader)
                else:
                    self.write(target, OLD_TARGET)
                    os.chmod(self.path(target), 0o666)
                os.chown(self.path(target), NOBODY, NOBODY)
                with self.assertRaises(PermissionError, msg="the kernel lets '>' write it here"):
                    os.close(os.open(self.path(target), os.O_WRONLY | os.O_CREAT | os.O_NONBLOCK))
                r = self.run_coder(ANY_CODER, "text", target)
                self.assertEqual(r.status, FAILED, r.out)
                self.assertIn("Cannot create target file\n", r.out)
                if row == "FIFO":
                    self.assertEqual(os.read(reader, 1 << 16), b"")
                else:
                    self.assertEqual(self.read(target), OLD_TARGET)
                self.assertEqual(os.stat(self.path(target)).st_uid, NOBODY)
                self.assertEqual(unfinished_files(self.path(sticky)), [])

    def test_no_more_than_a_write_gives(self):
        # What the shell's '>' leaves of a file's rights, by the same user,
        # is what the result may have: a write drops a file capability, and
        # a write by a user without privilege clears setuid and setgid. The
        # integrity records of the old bytes go too, which a write keeps.
        skip_unless_nobody_may_run(self)
        capability = struct.pack("<5I", VFS_CAP_REVISION_2 | VFS_CAP_FLAGS_EFFECTIVE, 1 << CAP_DAC_READ_SEARCH,
                                 0, 0, 0)
        rows = (("a file capability", None, 0o755, {"security.capability": capability}),
                ("a setuid program with a capability", None, 0o4755, {"security.capability": capability}),
                ("an integrity record of the old bytes", None, 0o644, {"security.ima": b"\x03\x02" + bytes(32)}),
                ("the user's own setuid program", as_nobody, 0o4755, {}),
                ("the user's own setgid program", as_nobody, 0o2755, {}))
        for number, (row, user, mode, attributes) in enumerate(rows):
            with self.subTest(row=row):
                owner = (NOBODY, NOBODY) if user else (0, 0)
                directory = "d%d" % number
                os.mkdir(self.path(directory))
                os.chown(self.path(directory), *owner)
                for name in ("by_write", "out"):
                    path = self.path(os.path.join(directory, name))
                    shutil.copy(program_path(ANY_CODER), path)
                    set_mode(mode, owner)(path)
                    try:
                        for key, value in attributes.items():
                            os.setxattr(path, key, value)
                    except OSError as e:
                        self.skipTest("the scratch folder's file system does not keep %s: %s" % (row, e))
                subprocess.run(["/bin/sh", "-c", 'cat > "$0"', self.path(os.path.join(directory, "by_write"))],
                               input=self.expected, preexec_fn=user, check=True, timeout=60)
                r = self.run_coder(ANY_CODER, "text", os.path.join(directory, "out"), preexec_fn=user)
                self.assertEqual(r.status, 0, r.out)
                self.assertEqual(self.read(os.path.join(directory, "out")), self.expected)
                written, replaced = (access_of(self.path(os.path.join(directory, name))) for name in ("by_write", "out"))
                for record in ("security.ima", "security.evm"):
                    written["attributes"].pop(record, None)
                self.assertEqual(replaced, written)

    def check_in_place(self, target, before):
        self.assertEqual(self.read(target), self.expected)
        after = os.stat(self.path(target))
        self.assertEqual((after.st_ino, after.st_uid, after.st_gid), (before.st_ino, before.st_uid, before.st_gid))
        self.assertEqual(unfinished_files(os.path.dirname(self.path(target))), [])


# The leak checker of a sanitized build cannot run under a tracer.
UNTRACED_LEAK_CHECK = dict(os.environ, ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")


def mounted(point, *mount_args):
    """Mounts as `mount mount_args point`; True when it worked (root on Linux)."""
    return subprocess.run(["mount"] + list(mount_args) + [point], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


class FileSystems(ScratchTest):
    @unittest.skipUnless(NATIVE_POSIX, "needs tmpfs mounts; wine gives every file under Z: one volume "
                                       "serial number, where Windows numbers each volume")
    def test_equal_file_numbers_on_two_file_systems(self):
        # Two fresh tmpfs give their first files the same number: only the
        # device tells source and target apart.
        first, second = mount_small_file_system(self, "first"), mount_small_file_system(self, "second")
        source, target = os.path.join(first, "text"), os.path.join(second, "out")
        for path, data in ((source, TEXT), (target, OLD_TARGET)):
            with open(path, "wb") as f:
                f.write(data)
        if os.stat(source).st_ino != os.stat(target).st_ino:
            self.skipTest("the two file systems gave their files different numbers")
        for coder in CODERS:
            with self.subTest(coder=coder):
                self.assertEqual(self.run_coder(coder, source, target).status, 0)
                self.assertEqual(self.run_coder(coder, "d", target, "back").status, 0)
                self.assertEqual(self.read("back"), TEXT)

    @unittest.skipUnless(NATIVE_POSIX and shutil.which("strace"), "needs strace")
    def test_bytes_reach_the_disk_before_the_rename(self):
        self.write("text", TEXT)
        for coder in CODERS:
            with self.subTest(coder=coder):
                trace = self.path("trace")
                proc = subprocess.run(["strace", "-f", "-y", "-o", trace, "-e",
                                       "trace=fsync,fdatasync,rename,renameat,renameat2",
                                       program_path(coder), "text", "out"], env=UNTRACED_LEAK_CHECK,
                                      cwd=self.dir, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=300)
                if proc.returncode != 0 and b"ptrace" in proc.stderr:
                    self.skipTest("strace may not trace here: " + proc.stderr.decode(errors="replace"))
                self.assertEqual(proc.returncode, 0)
                with open(trace) as f:
                    calls = f.read().splitlines()
                renames = [i for i, line in enumerate(calls)
                           if re.search(r'rename\w*\(.*"(\.out\.talvorn-\w{6})".*"out"\) = 0', line)]
                self.assertEqual(len(renames), 1, calls)
                new_name = re.search(r'"(\.out\.talvorn-\w{6})"', calls[renames[0]]).group(1)
                synced = [i for i, line in enumerate(calls)
                          if re.match(r"\d+ +f(data)?sync\(\d+<.*/%s>\) = 0" % re.escape(new_name), line)]
                self.assertTrue(synced and synced[0] < renames[0], calls)
                # And the rename itself, where the file system can sync a
                # directory (tmpfs and ext4 can).
                directory_synced = [i for i, line in enumerate(calls)
                                    if re.match(r"\d+ +fsync\(\d+<%s>\) = 0" % re.escape(os.path.realpath(self.dir)), line)]
                self.assertTrue(directory_synced and directory_synced[-1] > renames[0], calls)
                self.assertEqual(self.read("out"), encoded(coder, TEXT, self.dir))


    @unittest.skipUnless(NATIVE_POSIX, "needs strace")
    def test_target_removed_between_the_two_opens(self):
        # The program is stopped right after its first open of the target,
        # and the target removed: the second open, as the shell's '>',
        # then makes an empty file, which the run removes again as it
        # fails, so the name is left as another process left it.
        skip_unless_strace_may_trace(self)
        self.write("text", TEXT)
        self.write("out", OLD_TARGET)
        tracer, program = stopped_at_first_open(self, self.path("out"),
                                                [program_path(ANY_CODER), "text", self.path("out")])
        os.remove(self.path("out"))
        os.kill(program, signal.SIGCONT)
        out = tracer.stdout.read().decode("latin-1")
        self.assertEqual(tracer.wait(timeout=60), FAILED, out)
        self.assertIn("Cannot create target file\n", out)
        self.assertEqual(sorted(os.listdir(self.dir)), ["text"])

    @unittest.skipUnless(NATIVE_POSIX, "needs /proc to see the program wait on its reader")
    def test_r_run_waiting_on_a_fifo_reader_can_be_stopped(self):
        # With /r, a target written directly (here a FIFO whose reader never
        # reads) is written after "rkgraph.tim" is in place; a run waiting on
        # that reader must still end on SIGTERM, as it does without /r.
        self.write("noise", os.urandom(1 << 20))
        os.mkfifo(self.path("out"))
        reader = os.open(self.path("out"), os.O_RDONLY | os.O_NONBLOCK)
        self.addCleanup(os.close, reader)
        proc = subprocess.Popen([program_path(ANY_CODER), "/r", "noise", "out"], cwd=self.dir,
                                stdout=subprocess.DEVNULL, env=UNTRACED_LEAK_CHECK)
        self.addCleanup(lambda: proc.poll() is None and proc.kill())
        deadline = time.monotonic() + 60
        waiting = False
        while not waiting and proc.poll() is None and time.monotonic() < deadline:
            time.sleep(0.01)
            try:
                with open("/proc/%d/wchan" % proc.pid) as f:
                    waiting = "pipe_write" in f.read()
            except OSError:
                break
        if not waiting:
            self.skipTest("the program was not seen waiting on its reader (no /proc wchan here)")
        proc.send_signal(signal.SIGTERM)
        try:
            status = proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.fail("the run waiting on its reader did not end on SIGTERM")
        self.assertEqual(status, -signal.SIGTERM)

    @unittest.skipUnless(NATIVE_POSIX, "needs strace")
    def test_rkgraph_tim_goes_into_place_just_before_the_target(self):
        # Both whole before either is renamed, "rkgraph.tim" first: a run
        # that cannot put the target in place can still take it back. With
        # an old "rkgraph.tim" and without.
        skip_unless_strace_may_trace(self)
        self.write("text", TEXT)
        for old in (None, b"old time"):
            with self.subTest(rkgraph_tim="existing" if old else "absent"):
                if os.path.exists(self.path(CYCLES_FILE)):
                    os.remove(self.path(CYCLES_FILE))
                if old:
                    self.write(CYCLES_FILE, old)
                trace = self.path("trace")
                proc = subprocess.run(["strace", "-o", trace, "-e", "trace=rename,renameat,renameat2",
                                       program_path(ANY_CODER), "/r", "text", "out"], env=UNTRACED_LEAK_CHECK,
                                      cwd=self.dir, stdout=subprocess.DEVNULL, timeout=300)
                self.assertEqual(proc.returncode, 0)
                with open(trace) as f:
                    renamed = re.findall(r'rename\w*\(.*"\.(out|rkgraph\.tim)\.talvorn-\w{6}".*"\1".*\) = 0', f.read())
                self.assertEqual(renamed, [CYCLES_FILE, "out"])
                self.assertEqual(self.read("out"), encoded(ANY_CODER, TEXT, self.dir))
                self.assertEqual(len(self.read(CYCLES_FILE)), 8)
                self.assertEqual(unfinished_files(self.dir), [])

    @unittest.skipUnless(NATIVE_POSIX, "needs strace")
    def test_rkgraph_tim_and_the_target_go_into_place_together(self):
        # An ending signal between the two renames waits until both are
        # done; a target that cannot be put in place takes "rkgraph.tim"
        # back. strace delivers the signal as the first rename returns, or
        # fails the second.
        skip_unless_strace_may_trace(self)
        self.write("text", TEXT)
        made = encoded(ANY_CODER, TEXT, self.dir)
        renames = "rename,renameat,renameat2"
        rows = (("SIGTERM after the first rename", CYCLES_FILE, "signal=SIGTERM", -signal.SIGTERM, True),
                ("the second rename fails", "out", "error=EIO", FAILED, False))
        for row, renamed, fault, status, replaced in rows:
            with self.subTest(row=row):
                self.write("out", OLD_TARGET)
                self.write(CYCLES_FILE, b"old time")
                proc = subprocess.run(traced("-P", renamed, "-e", "trace=" + renames,
                                             "-e", "inject=%s:%s:when=1" % (renames, fault),
                                             program_path(ANY_CODER), "/r", "text", "out"),
                                      env=UNTRACED_LEAK_CHECK, cwd=self.dir, stdout=subprocess.PIPE, timeout=300)
                self.assertEqual(proc.returncode, status, proc.stdout)
                self.assertEqual(self.read("out"), made if replaced else OLD_TARGET)
                self.assertEqual(self.read(CYCLES_FILE) != b"old time", replaced)
                self.assertEqual(unfinished_files(self.dir), [])


if __name__ == "__main__":
    unittest.main()
