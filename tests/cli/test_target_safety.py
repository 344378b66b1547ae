"""A failed, damaged or interrupted run leaves the target as it was: absent
if it did not exist, its old bytes if it did, and no unfinished file beside
it. The result replaces the target only once it is whole.

Every cause of failure is run twice, without a target and over one with
known bytes. The causes that need POSIX (signals, resource limits, mounts,
links, FIFOs) are skipped under a runner such as wine."""
import os
import resource
import signal
import stat
import subprocess
import time
import unittest

from cli_harness import CODERS, FAILED, RUNNER, SANITIZED, ScratchTest, program_path
from test_file_faults import short_read_file

NATIVE_POSIX = os.name == "posix" and not RUNNER
IS_ROOT = hasattr(os, "geteuid") and os.geteuid() == 0
OLD_TARGET = b"the user's old target, which no failure may touch"
TEXT = b"keep the target whole or leave it as it was; " * 2000
# Large enough that the slowest coder is still coding when a signal arrives.
LARGE = 48 << 20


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


def limit(kind, size):
    def apply():
        resource.setrlimit(kind, (size, size))
        # Past the file size limit a write fails with EFBIG, as on a full
        # disk, once the signal the kernel sends is ignored.
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    return apply


class small_file_system:
    """A 256 KiB tmpfs mounted on a scratch folder, where one can be mounted
    (root on Linux); None otherwise."""

    def __init__(self, parent):
        self.point = os.path.join(parent, "small")
        os.mkdir(self.point)
        self.mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=256k", "tmpfs", self.point],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0

    def close(self):
        if self.mounted:
            subprocess.run(["umount", self.point], check=False)


class FailureTable(ScratchTest):
    """Each row: how to make the run fail, and the message it must print."""

    def check_row(self, name, coder, args, message=None, status=FAILED, cwd=None, **popen):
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
                proc = subprocess.run(RUNNER + [program_path(coder)] + args, cwd=cwd,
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
        self.check_row("count out of range", "kolm_lb", ["d", "claim.ari", "out"], "Input data corrupt\n")

    @unittest.skipUnless(NATIVE_POSIX, "resource limits are set on the native process only")
    @unittest.skipIf(SANITIZED, "a sanitizer's shadow memory does not fit under the limit")
    def test_memory_that_cannot_be_had(self):
        self.write("huge.ari", bytes([0xF0, 0xFF, 0xFF, 0xFF]) + bytes(16))
        self.check_row("allocation", "clrf", ["d", "huge.ari", "out"], "Not enough memory for the buffers\n",
                       preexec_fn=limit(resource.RLIMIT_AS, 512 << 20))

    @unittest.skipUnless(NATIVE_POSIX, "resource limits are set on the native process only")
    def test_write_error(self):
        # The file size limit stops the one write part way, as a full disk does.
        self.write("text", TEXT)
        for coder in ("pindor", "vorkade"):
            self.check_row("file size limit", coder, ["e", "text", "out"],
                           "Encoded Successfully.\nCannot write target file\n",
                           preexec_fn=limit(resource.RLIMIT_FSIZE, 4096))

    @unittest.skipUnless(NATIVE_POSIX and short_read_file(), "no file that reads short here")
    def test_source_that_reads_short(self):
        # A file that gives fewer bytes than its size, as one that shrinks
        # while it is read does.
        self.check_row("short read", "trevanok", ["e", short_read_file(), "out"], "Cannot read source file\n")

    @unittest.skipUnless(NATIVE_POSIX, "needs a tmpfs mount")
    def test_full_file_system(self):
        small = small_file_system(self.dir)
        self.addCleanup(small.close)
        if not small.mounted:
            self.skipTest("no file system can be mounted here (needs root on Linux)")
        self.write("noise", os.urandom(1 << 20))
        self.check_row("disk full", "clrf_m", ["e", os.path.join("..", "noise"), "out"],
                       "Encoded Successfully.\nCannot write target file\n", cwd=small.point)

    @unittest.skipUnless(NATIVE_POSIX, "signals are POSIX")
    def test_broken_pipe_on_the_console(self):
        # As `talvorn e src out | true`: the reader is gone before the first
        # line reaches it.
        self.write("text", TEXT)
        read_end, write_end = os.pipe()
        os.close(read_end)
        self.addCleanup(os.close, write_end)
        self.check_row("broken pipe", "kolm_lb", ["e", "text", "out"], status=-signal.SIGPIPE, stdout=write_end)

    @unittest.skipUnless(NATIVE_POSIX, "signals are POSIX")
    def test_signals_mid_run(self):
        self.write("large", os.urandom(LARGE))
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGKILL):
            for old in (None, OLD_TARGET):
                with self.subTest(signal=sig.name, target="existing" if old else "absent"):
                    self.interrupt("pindor", sig, old)

    def interrupt(self, coder, sig, old):
        target = self.path("out")
        if os.path.exists(target):
            os.remove(target)
        if old:
            self.write("out", old)
        proc = subprocess.Popen([program_path(coder), "e", "large", "out"], cwd=self.dir,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        seen = b""
        while b"Encoding..." not in seen:
            chunk = proc.stdout.read1(4096)
            self.assertTrue(chunk, "the program ended before it started coding")
            seen += chunk
        # The unfinished target exists while the coder runs.
        self.assertEqual(len(unfinished_files(self.dir)), 1)
        proc.send_signal(sig)
        proc.stdout.read()
        proc.stdout.close()
        self.assertEqual(proc.wait(timeout=60), -sig)
        if old:
            self.assertEqual(self.read("out"), old)
        else:
            self.assertFalse(os.path.exists(target))
        if sig == signal.SIGKILL:
            # Nothing can run after a kill; only the new file may be left.
            for name in unfinished_files(self.dir):
                os.remove(self.path(name))
        self.assertEqual(unfinished_files(self.dir), [])


class Replacing(ScratchTest):
    def setUp(self):
        super().setUp()
        self.write("text", TEXT)

    def test_result_replaces_an_existing_target(self):
        expected = encoded("clrf", TEXT, self.dir)
        self.write("out", OLD_TARGET)
        r = self.run_coder("clrf", "text", "out")
        self.assertEqual(r.status, 0)
        self.assertEqual(self.read("out"), expected)
        self.assertEqual(unfinished_files(self.dir), [])

    def test_default_targets(self):
        self.write("talvorn.ari", OLD_TARGET)
        self.write("talvorn.unp", OLD_TARGET)
        self.assertEqual(self.run_coder("vorkade", "text").status, 0)
        self.assertEqual(self.read("talvorn.ari"), encoded("vorkade", TEXT, self.dir))
        self.assertEqual(self.run_coder("vorkade", "d", "talvorn.ari").status, 0)
        self.assertEqual(self.read("talvorn.unp"), TEXT)
        self.assertEqual(unfinished_files(self.dir), [])

    def test_two_runs_to_one_target_leave_one_whole_result(self):
        other = TEXT[::-1] * 8
        self.write("other", other)
        results = {encoded("trevanok", TEXT, self.dir), encoded("trevanok", other, self.dir)}
        program = program_path("trevanok")
        for _ in range(10):
            runs = [subprocess.Popen(RUNNER + [program, source, "out"], cwd=self.dir,
                                     stdout=subprocess.DEVNULL) for source in ("text", "other")]
            self.assertEqual([p.wait(timeout=300) for p in runs], [0, 0])
            self.assertIn(self.read("out"), results)
            self.assertEqual(unfinished_files(self.dir), [])

    @unittest.skipUnless(NATIVE_POSIX, "permission bits and links are POSIX")
    def test_permission_bits(self):
        self.write("out", OLD_TARGET)
        os.chmod(self.path("out"), 0o640)
        self.assertEqual(self.run_coder("pindor", "text", "out").status, 0)
        self.assertEqual(stat.S_IMODE(os.stat(self.path("out")).st_mode), 0o640)
        # A new file takes 0666 less the umask, as a plain create does.
        mask = os.umask(0o022)
        os.umask(mask)
        self.assertEqual(self.run_coder("pindor", "text", "new").status, 0)
        self.assertEqual(stat.S_IMODE(os.stat(self.path("new")).st_mode), 0o666 & ~mask)

    @unittest.skipIf(IS_ROOT or not NATIVE_POSIX, "root writes a file whatever its permission bits")
    def test_read_only_target_is_refused(self):
        self.write("out", OLD_TARGET)
        os.chmod(self.path("out"), 0o444)
        r = self.run_coder("pindor", "text", "out")
        self.assertEqual(r.status, FAILED)
        self.assertIn("Cannot create target file\n", r.out)
        self.assertEqual(self.read("out"), OLD_TARGET)

    @unittest.skipUnless(NATIVE_POSIX, "links are POSIX here")
    def test_links(self):
        expected = encoded("kolm_lb", TEXT, self.dir)
        os.mkdir(self.path("sub"))
        self.write(os.path.join("sub", "real"), OLD_TARGET)
        os.symlink(os.path.join("sub", "real"), self.path("link"))
        os.symlink("missing_dest", self.path(os.path.join("sub", "dangling")))
        os.link(self.path(os.path.join("sub", "real")), self.path("other_name"))
        for target in ("link", os.path.join("sub", "dangling")):
            self.assertEqual(self.run_coder("kolm_lb", "text", target).status, 0)
        # The links stay links; the files they point at get the result.
        self.assertEqual(os.readlink(self.path("link")), os.path.join("sub", "real"))
        self.assertEqual(self.read(os.path.join("sub", "real")), expected)
        self.assertEqual(self.read(os.path.join("sub", "missing_dest")), expected)
        # The replaced name has the new file; another hard link keeps the old.
        self.assertEqual(self.read("other_name"), OLD_TARGET)
        self.assertEqual(unfinished_files(self.dir) + unfinished_files(self.path("sub")), [])

    @unittest.skipUnless(NATIVE_POSIX, "needs /dev/null and /dev/stdout")
    def test_devices_are_written_directly(self):
        r = self.run_coder("clrf", "text", "/dev/null")
        self.assertEqual(r.status, 0)
        self.assertTrue(stat.S_ISCHR(os.stat("/dev/null").st_mode))
        self.assertEqual(unfinished_files("/dev"), [])
        proc = subprocess.run([program_path("clrf"), "text", "/dev/stdout"], cwd=self.dir,
                              stdout=subprocess.PIPE, timeout=300)
        self.assertEqual(proc.returncode, 0)
        self.assertIn(encoded("clrf", TEXT, self.dir), proc.stdout)

    @unittest.skipUnless(NATIVE_POSIX, "FIFOs are POSIX")
    def test_fifo_source_is_refused_at_once(self):
        os.mkfifo(self.path("fifo"))
        started = time.monotonic()
        r = self.run_coder("clrf", "fifo", "out", timeout=30)
        self.assertEqual(r.status, FAILED)
        self.assertIn("Cannot open source file\n", r.out)
        self.assertLess(time.monotonic() - started, 20)
        self.assertFalse(os.path.exists(self.path("out")))


if __name__ == "__main__":
    unittest.main()
