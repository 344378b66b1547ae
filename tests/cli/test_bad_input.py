"""Damaged, truncated and hostile containers decoded by every program.

Each row of the table is one kind of bad input with the outcomes it may have:
  corrupt  "Input data corrupt", status -1, the target and every other
           file in the run's directory untouched;
  length   the damage cannot be seen: status 0 and a target of exactly the
           stored length;
  memory   (huge stored lengths only) "Not enough memory for the buffers",
           status -1, the target untouched.
A row that keeps the container whole must decode to the original bytes. No
run may take longer than a few times the decoding of a valid file of the
same stored length, plus a generous constant for starting a process on a
busy machine. Random choices use fixed seeds, shown with each failure.
"""
import concurrent.futures
import os
import random
import shutil
import struct
import sys
import tempfile
import time
import unittest

from cli_harness import CODERS, CORRUPT, DECODED, FAILED, generated, header_lines, run

NO_MEMORY = "Decoding...Not enough memory for the buffers\n"

CUT_EVERY_LENGTH_UP_TO = 300  # containers up to this size are cut at every length
CUT_SAMPLES = 40              # lengths tried on each larger container
BYTE_CORRUPTIONS = 16         # random single bytes changed, per container
BLOCK_CORRUPTIONS = 6         # random blocks overwritten, per container
WORKERS = max(1, min(8, os.cpu_count() or 1))

# The time bound: TIME_FACTOR x the reference decode + TIME_SLACK seconds.
TIME_FACTOR = 5
TIME_SLACK = 2.0
REFERENCE_MIN = 1 << 16   # stored lengths are rounded up to a power of two,
REFERENCE_MAX = 1 << 20   # at least this; above the maximum the reference is
REFERENCE_RUNS = 2        # scaled linearly from a file of that size

HUGE_LENGTH = 0xFFFFFFFF


def make_inputs():
    """Name -> uncompressed bytes; the small ones are cut at every length."""
    return {
        "empty": b"",
        "one_byte": b"A",
        "abracadabra": b"abracadabra",
        "run": b"z" * 300,
        "all_values": bytes(range(256)),
        "noise": generated("random", 300, 1105),
        "text": generated("text", 700, 1105),
        "large_text": generated("text", 240000, 1105),
        "large_noise": generated("random", 60000, 1105),
    }


INPUTS = make_inputs()


def stored_length(container):
    return struct.unpack("<I", container[:4])[0] if len(container) >= 4 else None


class Case:
    """One row: a container, the program that decodes it, what may happen."""

    def __init__(self, label, coder, container, outcomes, original=None):
        self.label = label
        self.coder = coder
        self.container = container
        self.outcomes = outcomes   # subset of {"corrupt", "length", "memory"}
        self.original = original   # set when the container is whole


def snapshot(directory, skip):
    files = {}
    for name in sorted(os.listdir(directory)):
        if name != skip:
            with open(os.path.join(directory, name), "rb") as f:
                files[name] = f.read()
    return files


def run_case(case, scratch, time_limit):
    """Runs one row in its own directory; returns its outcome and the list of
    what went wrong."""
    directory = tempfile.mkdtemp(dir=scratch)
    try:
        with open(os.path.join(directory, "in.ari"), "wb") as f:
            f.write(case.container)
        with open(os.path.join(directory, "bystander"), "wb") as f:
            f.write(b"must stay as it is")
        with open(os.path.join(directory, "out"), "wb") as f:
            f.write(b"old target contents")
        before = snapshot(directory, "out")
        start = time.monotonic()
        r = run(case.coder, ["d", "in.ari", "out"], directory, timeout=time_limit + 60)
        elapsed = time.monotonic() - start
        problems = []
        if elapsed > time_limit:
            problems.append("took %.2f s, limit %.2f s" % (elapsed, time_limit))
        if r.err:
            problems.append("standard error: " + r.err[:2000])
        banner = "\n".join(r.out.split("\n")[:2]) + "\n"
        if not banner.startswith("TALVORN v1.04") or not banner.endswith(header_lines(case.coder)):
            problems.append("banner: %r" % banner)
        message = "\n".join(r.out.split("\n")[2:])
        target = os.path.join(directory, "out")
        target_size = os.path.getsize(target) if os.path.isfile(target) else None
        if r.status == FAILED and message == CORRUPT:
            outcome = "corrupt"
        elif r.status == FAILED and message == NO_MEMORY:
            outcome = "memory"
        elif r.status == 0 and message == DECODED:
            outcome = "length"
        else:
            outcome = None
            problems.append("status %d, output %r" % (r.status, message))
        if outcome is not None and outcome not in case.outcomes:
            problems.append("outcome %s, expected one of %s" % (outcome, sorted(case.outcomes)))
        if outcome in ("corrupt", "memory"):
            with open(target, "rb") as f:
                if f.read() != b"old target contents":
                    problems.append("target changed: %r bytes" % target_size)
        if outcome == "length":
            if target_size != stored_length(case.container):
                problems.append("target of %r bytes, stored length %r"
                                % (target_size, stored_length(case.container)))
            elif case.original is not None:
                with open(target, "rb") as f:
                    if f.read() != case.original:
                        problems.append("a whole container decoded to other bytes")
        if snapshot(directory, "out") != before:
            # A new file left behind (the unfinished target) counts too.
            problems.append("a file other than the target changed")
        return outcome, problems
    finally:
        shutil.rmtree(directory, True)


class BadInputTable(unittest.TestCase):
    """The valid containers and the reference times are shared by all rows."""

    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="talvorn-bad-input-")
        cls.containers = {}   # (coder, input name) -> container
        cls.references = {}   # (coder, rounded length) -> seconds
        cls.tally = {}        # (table, coder, outcome) -> rows, shown at the end
        work = os.path.join(cls.dir, "encode")
        os.mkdir(work)
        for name, data in INPUTS.items():
            with open(os.path.join(work, name), "wb") as f:
                f.write(data)
        jobs = [(coder, name) for coder in CODERS for name in INPUTS]
        with concurrent.futures.ThreadPoolExecutor(WORKERS) as pool:
            results = list(pool.map(lambda job: run(job[0], ["e", job[1], job[1] + "." + job[0]], work), jobs))
        for (coder, name), r in zip(jobs, results):
            if r.status != 0:
                raise RuntimeError("cannot encode %s with %s: %s" % (name, coder, r.out))
            with open(os.path.join(work, name + "." + coder), "rb") as f:
                cls.containers[(coder, name)] = f.read()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, True)
        lines = ["outcomes (corrupt / length / memory) per table and program:"]
        for table in sorted({key[0] for key in cls.tally}):
            counts = ["%s %s" % (coder, "/".join(str(cls.tally.get((table, coder, o), 0))
                                                 for o in ("corrupt", "length", "memory")))
                      for coder in CODERS]
            lines.append("  %s: %s" % (table, ", ".join(counts)))
        print("\n".join(lines), file=sys.stderr)

    def reference_time(self, coder, length):
        """Best decode time of a valid random file of about `length` bytes."""
        size = REFERENCE_MIN
        while size < min(length, REFERENCE_MAX):
            size *= 2
        key = (coder, size)
        if key not in self.references:
            work = tempfile.mkdtemp(dir=self.dir)
            with open(os.path.join(work, "plain"), "wb") as f:
                f.write(random.Random(size).randbytes(size))
            self.assertEqual(run(coder, ["e", "plain", "c.ari"], work).status, 0)
            best = None
            for _ in range(REFERENCE_RUNS):
                start = time.monotonic()
                self.assertEqual(run(coder, ["d", "c.ari", "back"], work).status, 0)
                elapsed = time.monotonic() - start
                best = elapsed if best is None else min(best, elapsed)
            shutil.rmtree(work, True)
            self.references[key] = best
        return self.references[key] * max(1.0, length / size)

    def time_limit(self, case):
        length = stored_length(case.container) or 0
        return TIME_FACTOR * self.reference_time(case.coder, length) + TIME_SLACK

    def check_table(self, cases):
        self.assertTrue(cases)
        limits = [self.time_limit(case) for case in cases]
        with concurrent.futures.ThreadPoolExecutor(WORKERS) as pool:
            results = list(pool.map(lambda pair: run_case(pair[0], self.dir, pair[1]),
                                    zip(cases, limits)))
        for case, (outcome, problems) in zip(cases, results):
            key = (self._testMethodName[len("test_"):], case.coder, outcome)
            self.tally[key] = self.tally.get(key, 0) + 1
            with self.subTest(coder=case.coder, case=case.label):
                self.assertEqual(problems, [])

    def test_sources_shorter_than_the_header(self):
        cases = []
        for coder in CODERS:
            for source in (b"", b"\x00", b"\xff\xff", b"\x01\x00\x00"):
                cases.append(Case("source of %d bytes" % len(source), coder, source, {"corrupt"}))
        self.check_table(cases)

    def test_header_alone(self):
        cases = []
        for coder in CODERS:
            for length in (0, 1, 1000):
                cases.append(Case("header alone, length %d" % length, coder,
                                  struct.pack("<I", length), {"corrupt", "length"}))
            cases.append(Case("header alone, length 0xFFFFFFFF", coder,
                              struct.pack("<I", HUGE_LENGTH), {"corrupt", "memory"}))
        self.check_table(cases)

    def test_every_container_cut_short(self):
        cases = []
        for (coder, name), container in self.containers.items():
            if len(container) <= CUT_EVERY_LENGTH_UP_TO:
                lengths = range(len(container) + 1)
            else:
                rng = random.Random(len(container))
                lengths = sorted({0, 3, 4, 5, len(container) - 1, len(container)}
                                 | set(rng.sample(range(len(container)), CUT_SAMPLES)))
            original = INPUTS[name]
            # Every cut is found: the byte-wise decoders read exactly their
            # payload, pindor checks the end its bits imply (which a cut that
            # changes what it decodes could fit by chance; none of these does).
            for n in lengths:
                whole = n == len(container)
                outcomes = {"length"} if whole else {"corrupt"}
                cases.append(Case("%s cut to %d of %d" % (name, n, len(container)), coder,
                                  container[:n], outcomes, original if whole else None))
        self.check_table(cases)

    def test_random_corruptions(self):
        cases = []
        for (coder, name), container in self.containers.items():
            seed = "%s/%s" % (coder, name)
            rng = random.Random(seed)
            for i in range(BYTE_CORRUPTIONS):
                at = rng.randrange(len(container))
                damaged = bytearray(container)
                damaged[at] ^= rng.randrange(1, 256)
                cases.append(Case("%s, byte %d changed (seed %s, %d)" % (name, at, seed, i), coder,
                                  bytes(damaged), {"corrupt", "length", "memory"}))
            for i in range(BLOCK_CORRUPTIONS):
                at = rng.randrange(len(container))
                size = rng.randint(1, 64)
                damaged = bytearray(container)
                damaged[at:at + size] = rng.randbytes(len(damaged[at:at + size]))
                cases.append(Case("%s, block %d+%d overwritten (seed %s, %d)" % (name, at, size, seed, i),
                                  coder, bytes(damaged), {"corrupt", "length", "memory"}))
        self.check_table(cases)

    def test_huge_stored_length_over_a_few_bytes(self):
        cases = []
        for coder in CODERS:
            payload = self.containers[(coder, "text")][4:]
            for n in (1, 2, 4, 8, 16):
                for label, body in (("zeros", bytes(n)), ("0xFF", b"\xff" * n),
                                    ("payload start", payload[:n])):
                    cases.append(Case("length 0xFFFFFFFF, %d bytes of %s" % (n, label), coder,
                                      struct.pack("<I", HUGE_LENGTH) + body, {"corrupt", "memory"}))
        self.check_table(cases)

    def test_container_of_another_program(self):
        cases = []
        for maker in CODERS:
            for name in ("abracadabra", "text", "noise", "large_text"):
                container = self.containers[(maker, name)]
                for coder in CODERS:
                    if coder != maker:
                        cases.append(Case("%s made by %s" % (name, maker), coder, container,
                                          {"corrupt", "length"}))
        self.check_table(cases)

    def test_payload_of_all_ones_or_all_zeros(self):
        cases = []
        for coder in CODERS:
            for fill in (0x00, 0xFF):
                for length, size in ((1, 16), (1000, 16), (1000, 1000), (100000, 4096)):
                    cases.append(Case("length %d, %d bytes 0x%02X" % (length, size, fill), coder,
                                      struct.pack("<I", length) + bytes([fill]) * size,
                                      {"corrupt", "length"}))
        self.check_table(cases)


if __name__ == "__main__":
    unittest.main()
