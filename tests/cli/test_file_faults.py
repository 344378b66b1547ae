"""Faults around the files of a run, against every program: each ends with
its one message and status -1, and no file other than the named target is
ever created, truncated or changed.

CI runs as root, for whom permission bits do not stop a read or a write; the
cases that rest on them are skipped for root, and each has a root-proof
counterpart (a path through a regular file, a device that is always full, a
directory where a file is expected)."""
import os
import re
import unittest

from cli_harness import CODERS, DECODED, ENCODED, FAILED, RUNNER, TIMING, ScratchTest, usage_block
SOURCE = b"the source must survive every fault " * 40

IS_ROOT = hasattr(os, "geteuid") and os.geteuid() == 0
NATIVE_POSIX = os.name == "posix" and not RUNNER


def short_read_file():
    """A file that claims more bytes than a read returns (a kernel attribute
    file says 4096 and holds a line), or None where there is none."""
    for path in ("/sys/kernel/mm/transparent_hugepage/enabled", "/sys/kernel/profiling",
                 "/sys/power/state"):
        try:
            with open(path, "rb") as f:
                if os.path.isfile(path) and len(f.read()) < os.path.getsize(path):
                    return path
        except OSError:
            continue
    return None


class FileFaults(ScratchTest):
    def setUp(self):
        super().setUp()
        self.write("src", SOURCE)
        self.write("bystander", b"must stay as it is")

    def files(self):
        """Every entry of the scratch directory: name -> bytes, or 'dir'."""
        found = {}
        for root, dirs, names in os.walk(self.dir):
            for d in dirs:
                found[os.path.relpath(os.path.join(root, d), self.dir)] = "dir"
            for n in names:
                path = os.path.join(root, n)
                if os.path.islink(path):
                    found[os.path.relpath(path, self.dir)] = "link:" + os.readlink(path)
                else:
                    with open(path, "rb") as f:
                        found[os.path.relpath(path, self.dir)] = f.read()
        return found

    def expect_failure(self, args, message, with_usage=True, changes=None):
        """Runs every program with `args`; each must print `message` after
        the banner, end with -1 and leave the directory as it was, apart from
        `changes` (name -> content)."""
        for coder in CODERS:
            with self.subTest(coder=coder, args=args):
                before = self.files()
                r = self.run_coder(coder, *args, argv0="prog")
                self.assertEqual(r.status, FAILED)
                self.assertEqual(r.err, "")
                rest = self.split_banner(coder, r.out)
                self.assertEqual(rest, message + (usage_block(self.argv0_shown("prog")) if with_usage else ""))
                after = self.files()
                after.pop("prog", None)
                before.pop("prog", None)
                before.update(changes or {})
                self.assertEqual(after, before)

    def test_source_missing(self):
        for direction in ("e", "d"):
            self.expect_failure([direction, "no_such_file", "t"], "Cannot open source file\n")

    def test_source_is_a_directory(self):
        os.mkdir(self.path("folder"))
        for direction in ("e", "d"):
            self.expect_failure([direction, "folder", "t"], "Cannot open source file\n")

    @unittest.skipUnless(NATIVE_POSIX and os.path.exists("/dev/zero"), "needs the device /dev/zero")
    def test_source_is_a_device(self):
        # An endless device has no size to take; it must not be read forever.
        self.expect_failure(["e", "/dev/zero", "t"], "Cannot open source file\n")

    @unittest.skipIf(IS_ROOT, "root reads a file whatever its permission bits")
    def test_source_unreadable(self):
        os.chmod(self.path("src"), 0)
        self.addCleanup(os.chmod, self.path("src"), 0o644)
        self.expect_failure(["e", "src", "t"], "Cannot open source file\n")

    @unittest.skipUnless(NATIVE_POSIX and short_read_file(), "no file that reads short here")
    def test_source_reads_shorter_than_its_size(self):
        self.expect_failure(["e", short_read_file(), "t"], "Cannot read source file\n",
                            with_usage=False)

    def test_target_in_a_missing_directory(self):
        for direction in ("e", "d"):
            self.expect_failure([direction, "src", os.path.join("missing", "t")],
                                "Cannot create target file\n")

    def test_target_under_a_regular_file(self):
        # Root-proof: no permission lets a path go through a regular file.
        for direction in ("e", "d"):
            self.expect_failure([direction, "src", os.path.join("bystander", "t")],
                                "Cannot create target file\n")

    def test_target_name_the_file_system_refuses(self):
        # Too long: 510 bytes of UTF-8 for a Linux file system (under wine
        # too, whose files are the Linux ones), 256 characters for any. The
        # name is refused before the coding, not at the rename after it.
        for name in ("é" * 255, "a" * 256):
            for direction in ("e", "d"):
                self.expect_failure([direction, "src", name], "Cannot create target file\n")

    def test_target_is_a_directory(self):
        os.mkdir(self.path("folder"))
        self.expect_failure(["e", "src", "folder"], "Cannot create target file\n")

    @unittest.skipIf(IS_ROOT, "root writes into a directory whatever its permission bits")
    def test_target_in_a_read_only_directory(self):
        os.mkdir(self.path("locked"))
        os.chmod(self.path("locked"), 0o555)
        self.addCleanup(os.chmod, self.path("locked"), 0o755)
        self.expect_failure(["e", "src", os.path.join("locked", "t")], "Cannot create target file\n")

    @unittest.skipUnless(NATIVE_POSIX and os.path.exists("/dev/full"), "needs the device /dev/full")
    def test_target_on_a_full_device(self):
        # The target opens, but no byte fits: the one write (or the close that
        # flushes it) fails after the coding has succeeded.
        self.write("empty", b"")
        for args, progress in ((["e", "src", "/dev/full"], ENCODED),
                               (["e", "empty", "/dev/full"], ENCODED)):
            self.expect_failure(args, progress + "Cannot write target file\n", with_usage=False)
        self.run_coder("pindor", "src", "c.ari")
        self.expect_failure_for("pindor", ["d", "c.ari", "/dev/full"],
                                DECODED + "Cannot write target file\n")

    def expect_failure_for(self, coder, args, message):
        before = self.files()
        r = self.run_coder(coder, *args)
        self.assertEqual(r.status, FAILED)
        self.assertEqual(self.split_banner(coder, r.out), message)
        self.assertEqual(self.files(), before)

    def test_source_and_target_the_same_file(self):
        os.symlink("src", self.path("soft"))
        os.link(self.path("src"), self.path("hard"))
        os.mkdir(self.path("sub"))
        same = ["src", "./src", os.path.join("sub", "..", "src"), "soft", "hard"]
        for direction in ("e", "d"):
            for target in same:
                self.expect_failure([direction, "src", target], "Source and target are the same file\n")
        self.expect_failure(["e", "soft", "hard"], "Source and target are the same file\n")
        self.assertEqual(self.read("src"), SOURCE)

    def test_rkgraph_tim_not_writable(self):
        # A directory where the file should be stops even root; so does a
        # symbolic link into a missing directory. The report line is printed,
        # the run ends with -1, and the target is left as it was.
        os.mkdir(self.path("rkgraph.tim"))
        message = re.compile("^" + re.escape(ENCODED) + TIMING + re.escape("\nCannot write rkgraph.tim\n") + "$")
        for coder in CODERS:
            with self.subTest(coder=coder):
                self.expect_one_timing_failure(coder, message)
        if NATIVE_POSIX:
            # Under wine a Unix link that leads nowhere is no file at all to a
            # Windows program, which may then create one in its place.
            os.rmdir(self.path("rkgraph.tim"))
            os.symlink(os.path.join("missing", "rkgraph.tim"), self.path("rkgraph.tim"))
            self.expect_one_timing_failure("kolm_lb", message)

    def expect_one_timing_failure(self, coder, message):
        self.write("c.ari", b"the old target")
        r = self.run_coder(coder, "/r", "src", "c.ari")
        self.assertEqual(r.status, FAILED)
        self.assertRegex(self.split_banner(coder, r.out), message)
        self.assertFalse(os.path.isfile(self.path("rkgraph.tim")))
        self.assertEqual(self.read("c.ari"), b"the old target")
        self.assertEqual(self.read("bystander"), b"must stay as it is")
        # Without "/r" the file is not touched and the run succeeds.
        r = self.run_coder(coder, "/t", "src", "c.ari")
        self.assertEqual(r.status, 0)
        back = self.run_coder(coder, "d", "c.ari", "back")
        self.assertEqual(back.status, 0)
        self.assertEqual(self.read("back"), SOURCE)

    def test_rkgraph_tim_as_source_or_target(self):
        # With "/r" the timing file is one more file the run writes: as the
        # source it is one of the run's targets too; as the target its name
        # is taken by the timing.
        self.write("rkgraph.tim", b"8 bytes!")
        rows = [(["/r", "e", "rkgraph.tim", "t"], "Source and target are the same file\n"),
                (["/r", "e", "src", "rkgraph.tim"], "Cannot create target file\n"),
                (["/r", "e", "src", "./rkgraph.tim"], "Cannot create target file\n")]
        if NATIVE_POSIX:
            os.symlink("rkgraph.tim", self.path("to_timing"))
            rows += [(["/r", "d", "to_timing", "t"], "Source and target are the same file\n"),
                     (["/r", "e", "src", "to_timing"], "Cannot create target file\n")]
        for args, message in rows:
            self.expect_failure(args, message)
        # Without "/r" it is a file like any other.
        self.assertEqual(self.run_coder("clrf", "e", "rkgraph.tim", "t").status, 0)

if __name__ == "__main__":
    unittest.main()
