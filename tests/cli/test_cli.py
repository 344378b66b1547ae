"""The real programs: console output byte for byte, the argument scan,
default targets, the container, the failure rows, timing and round trips."""
import os
import random
import re
import unittest

from cli_harness import (CODERS, CORRUPT, DECODED, ENCODED, FAILED, RUNNER, SANITIZED, TIMING, ScratchTest,
                         generated, program_path, run, usage_block)

TIMING_LINE = re.compile("^" + TIMING + "$")

# The fuzz seed corpus holds, for every coder, the containers that the
# library's encoder makes of a few inputs (fuzz.seed_corpus_current keeps it
# so); the programs must write the very same files. Each seed file is one
# selector byte and the container. These are the seed inputs short enough to
# state here.
SEED_CORPUS = os.path.join(os.path.dirname(__file__), "..", "..", "fuzz", "corpus")
SEED_INPUTS = {
    "empty": b"",
    "one_byte": b"\x41",
    "abracadabra": b"abracadabra",
    "run_300": b"\x7a" * 300,
    "all_bytes": bytes(range(256)),
}
REGENERATE_CORPUS = "build/fuzz/talvorn_make_seed_corpus fuzz/corpus"


def limit_address_space():
    """In the child: 512 MiB of address space, far less than a 2 GiB buffer."""
    import resource
    resource.setrlimit(resource.RLIMIT_AS, (512 << 20, 512 << 20))


def sample_files():
    """Name -> content: text, an executable, random bytes, runs, all values."""
    with open(program_path("pindor"), "rb") as f:
        executable = f.read()
    return {
        "empty": b"",
        "one": b"\x61",
        "two": b"\x00\xff",
        "text": generated("text", 800000, 2026),
        "executable": executable,
        "random": generated("random", 300000, 2026),
        "runs": generated("runs", 1000000, 2026),
        "all_values": bytes(range(256)) * 37,
    }


class Console(ScratchTest):
    def test_no_arguments_prints_banner_and_usage(self):
        for coder in CODERS:
            with self.subTest(coder=coder):
                r = self.run_coder(coder, argv0="prog")
                self.assertEqual(r.status, FAILED)
                rest = self.split_banner(coder, r.out)
                self.assertEqual(rest, usage_block(self.argv0_shown("prog")))

    def test_only_options_is_a_usage_error(self):
        for args in (["e", "/t"], ["d"], ["/r", "e", "d", "/t"]):
            with self.subTest(args=args):
                r = self.run_coder("pindor", *args, argv0="prog")
                self.assertEqual(r.status, FAILED)
                self.assertEqual(self.split_banner("pindor", r.out), usage_block(self.argv0_shown("prog")))

    def test_encode_and_decode_messages_exactly(self):
        self.write("in.txt", b"hello hello")
        for coder in CODERS:
            with self.subTest(coder=coder):
                r = self.run_coder(coder, "in.txt", "out.ari")
                self.assertEqual((r.status, self.split_banner(coder, r.out)), (0, ENCODED))
                r = self.run_coder(coder, "d", "out.ari", "back.txt")
                self.assertEqual((r.status, self.split_banner(coder, r.out)), (0, DECODED))
                self.assertEqual(self.read("back.txt"), b"hello hello")


class ArgumentScan(ScratchTest):
    """The scan is the driver's, the same in every program: one program runs
    it, the others are the same code."""

    def setUp(self):
        super().setUp()
        self.write("src", b"abracadabra")

    def test_non_options_are_taken_as_the_source(self):
        # Options match whole and case-sensitively; anything else is the source.
        for word in ("E", "-e", "/T", "ee", "/x", "D"):
            with self.subTest(word=word):
                r = self.run_coder("pindor", word, "src")
                self.assertEqual(r.status, FAILED)
                self.assertEqual(self.split_banner("pindor", r.out)[:len("Cannot open source file\n")],
                                 "Cannot open source file\n")

    def test_each_row_writes_its_target_and_nothing_else(self):
        # (arguments, the message after the banner, the file written and what
        # it holds: the container of src or the bytes of src). Before each run
        # the directory holds src and c.ari; after it, these and the target.
        ENC, DEC = "container", "decoded"
        rows = [
            (["src"], ENCODED, "talvorn.ari", ENC),
            (["e", "src"], ENCODED, "talvorn.ari", ENC),
            (["src", "x.ari"], ENCODED, "x.ari", ENC),
            (["d", "c.ari"], DECODED, "talvorn.unp", DEC),
            (["d", "c.ari", "y"], DECODED, "y", DEC),
            (["d", "e", "src", "x.ari"], ENCODED, "x.ari", ENC),
            (["e", "d", "c.ari", "y"], DECODED, "y", DEC),
            (["e", "d", "e", "src", "x.ari"], ENCODED, "x.ari", ENC),
            # After the source only the next argument counts, as the target,
            # whatever it is; the rest are ignored.
            (["src", "e"], ENCODED, "e", ENC),
            (["d", "c.ari", "e"], DECODED, "e", DEC),
            (["e", "src", "d"], ENCODED, "d", ENC),
            (["src", "x.ari", "d"], ENCODED, "x.ari", ENC),
            (["src", "x.ari", "d", "/t", "more"], ENCODED, "x.ari", ENC),
            (["d", "c.ari", "y", "e", "z"], DECODED, "y", DEC),
        ]
        self.assertEqual(self.run_coder("vorkade", "src", "c.ari").status, 0)
        made = {ENC: self.read("c.ari"), DEC: b"abracadabra"}
        for args, message, target, holds in rows:
            with self.subTest(args=args):
                r = self.run_coder("vorkade", *args)
                written = {}
                for name in set(os.listdir(self.dir)) - {"src", "c.ari"}:
                    written[name] = self.read(name)
                    os.remove(self.path(name))
                self.assertEqual((r.status, self.split_banner("vorkade", r.out)), (0, message))
                self.assertEqual(written, {target: made[holds]})

    def test_last_timing_option_wins(self):
        r = self.run_coder("trevanok", "/r", "/t", "src", "x.ari")
        self.assertEqual(r.status, 0)
        self.assertRegex(self.split_banner("trevanok", r.out)[len(ENCODED):], TIMING_LINE)
        self.assertFalse(os.path.exists(self.path("rkgraph.tim")))

    def test_last_of_two_timing_options_wins_in_either_order(self):
        # (options, whether "rkgraph.tim" is written): one option changed at a
        # time, each order of the two, and each among the directions.
        rows = [
            (["/t", "/r"], True),
            (["/r", "/t"], False),
            (["/r", "/r"], True),
            (["/t", "/t"], False),
            (["/t", "e", "/r"], True),
            (["/r", "e", "/t"], False),
            (["d", "/t", "/r"], True),
            (["d", "/r", "/t"], False),
        ]
        self.assertEqual(self.run_coder("trevanok", "src", "c.ari").status, 0)
        for options, stored in rows:
            with self.subTest(options=options):
                decoding = "d" in options
                r = self.run_coder("trevanok", *options, "c.ari" if decoding else "src", "x")
                self.assertEqual(r.status, 0)
                message = DECODED if decoding else ENCODED
                rest = self.split_banner("trevanok", r.out)
                self.assertEqual(rest[:len(message)], message)
                self.assertRegex(rest[len(message):], TIMING_LINE)
                self.assertEqual(os.path.exists(self.path("rkgraph.tim")), stored)
                if stored:
                    os.remove(self.path("rkgraph.tim"))


class Container(ScratchTest):
    def test_header_is_the_little_endian_length(self):
        self.write("k", bytes(1000))
        for coder in CODERS:
            with self.subTest(coder=coder):
                self.assertEqual(self.run_coder(coder, "k", "k.ari").status, 0)
                self.assertEqual(self.read("k.ari")[:4], bytes([0xE8, 0x03, 0, 0]))

    def test_containers_are_those_of_the_seed_corpus(self):
        for coder in CODERS:
            for name, data in SEED_INPUTS.items():
                with self.subTest(coder=coder, input=name):
                    seed = os.path.join(SEED_CORPUS, coder + "-" + name)
                    self.assertTrue(os.path.exists(seed), "no seed %s: make it with %s" % (seed, REGENERATE_CORPUS))
                    with open(seed, "rb") as f:
                        expected = f.read()[1:]
                    self.write("src", data)
                    self.assertEqual(self.run_coder(coder, "src", "src.ari").status, 0)
                    self.assertEqual(self.read("src.ari"), expected)

    def test_empty_file_round_trip(self):
        self.write("empty", b"")
        for coder in CODERS:
            with self.subTest(coder=coder):
                self.assertEqual(self.run_coder(coder, "empty", "e.ari").status, 0)
                self.assertEqual(self.read("e.ari")[:4], bytes(4))
                self.write("back", b"stale")
                self.assertEqual(self.run_coder(coder, "d", "e.ari", "back").status, 0)
                self.assertEqual(self.read("back"), b"")

    def test_bytes_after_the_payload_are_ignored(self):
        self.write("src", b"some text to code, some text")
        for coder in CODERS:
            with self.subTest(coder=coder):
                self.run_coder(coder, "src", "c.ari")
                self.write("c2.ari", self.read("c.ari") + b"\xff\x00junk")
                r = self.run_coder(coder, "d", "c2.ari", "back")
                self.assertEqual(r.status, 0)
                self.assertEqual(self.read("back"), b"some text to code, some text")


class FailureRows(ScratchTest):
    # The rows before the corrupt input are the driver's, refused before any
    # container is read or written: one program each.
    def test_source_cannot_be_opened(self):
        r = self.run_coder("pindor", "missing.bin", "t.ari", argv0="prog")
        self.assertEqual(r.status, FAILED)
        self.assertEqual(self.split_banner("pindor", r.out),
                         "Cannot open source file\n" + usage_block(self.argv0_shown("prog")))
        self.assertFalse(os.path.exists(self.path("t.ari")))

    def test_target_cannot_be_created(self):
        self.write("src", b"x")
        r = self.run_coder("clrf_m", "src", os.path.join("no_such_dir", "t.ari"), argv0="prog")
        self.assertEqual(r.status, FAILED)
        self.assertEqual(self.split_banner("clrf_m", r.out),
                         "Cannot create target file\n" + usage_block(self.argv0_shown("prog")))

    def test_source_and_target_the_same_file(self):
        # Creating the target would truncate the source before it is read.
        self.write("talvorn.ari", b"precious data")
        for args in (["e", "talvorn.ari"], ["talvorn.ari", "talvorn.ari"], ["d", "talvorn.ari", "./talvorn.ari"]):
            with self.subTest(args=args):
                r = self.run_coder("pindor", *args, argv0="prog")
                self.assertEqual(r.status, FAILED)
                self.assertEqual(self.split_banner("pindor", r.out),
                                 "Source and target are the same file\n" + usage_block(self.argv0_shown("prog")))
                self.assertEqual(self.read("talvorn.ari"), b"precious data")

    def test_corrupt_input_leaves_the_target_as_it_was(self):
        # kolm_lb's own count check: FF FF FF FF with a stored length of 1.
        # Every program: a source shorter than the header.
        cases = [("kolm_lb", bytes([1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF]))]
        cases += [(coder, b"\x05\x00") for coder in CODERS]
        for coder, container in cases:
            with self.subTest(coder=coder, container=container.hex()):
                self.write("bad.ari", container)
                self.write("out", b"old contents")
                r = self.run_coder(coder, "d", "/t", "bad.ari", "out")
                self.assertEqual(r.status, FAILED)
                self.assertEqual(self.split_banner(coder, r.out), CORRUPT)
                self.assertEqual(self.read("out"), b"old contents")

    def test_truncated_payload_is_corrupt(self):
        self.write("src", bytes(range(256)) * 4)
        for coder in CODERS:
            with self.subTest(coder=coder):
                self.run_coder(coder, "src", "c.ari")
                whole = self.read("c.ari")
                # The byte-wise coders read exactly the payload; pindor reads
                # up to four bytes past it and checks the end its bits imply.
                self.write("cut.ari", whole[:-1])
                r = self.run_coder(coder, "d", "cut.ari", "out." + coder)
                self.assertEqual(r.status, FAILED)
                self.assertEqual(self.split_banner(coder, r.out), CORRUPT)
                self.assertFalse(os.path.exists(self.path("out." + coder)))


class Limits(ScratchTest):
    def test_source_size_boundary(self):
        # Sparse sources, which use no disk space. Under an address-space
        # limit a source that passes the size check fails when its buffer
        # is taken, so the message tells which side of the check it fell on;
        # either way the target is as it was. The check is the driver's, the
        # same in every program.
        too_large = "Source file too large: it must be shorter than 2147483648 bytes\n"
        rows = [((1 << 31) - 1, "Not enough memory for the buffers\n"),
                (1 << 31, too_large),
                ((1 << 32) + 5, too_large)]  # 5 in 32 bits
        limited = not RUNNER and not SANITIZED
        self.write("t.ari", b"keep me")
        for size, message in rows:
            for direction in ("e", "d"):
                with self.subTest(size=size, direction=direction):
                    if not limited and message != too_large:
                        self.skipTest("address-space limits are set on the native, unsanitized process only")
                    with open(self.path("huge"), "wb") as f:
                        f.truncate(size)
                    r = run("trevanok", [direction, "huge", "t.ari"], self.dir,
                            preexec_fn=limit_address_space if limited else None)
                    self.assertEqual(r.status, FAILED)
                    self.assertEqual(self.split_banner("trevanok", r.out), message)
                    self.assertEqual(self.read("t.ari"), b"keep me")

    @unittest.skipIf(RUNNER, "address-space limits are set on the native process only")
    @unittest.skipIf(SANITIZED, "a sanitizer's shadow memory does not fit under the limit")
    def test_buffer_that_cannot_be_allocated(self):
        self.write("big_claim.ari", bytes([0xF0, 0xFF, 0xFF, 0xFF]) + bytes(16))
        r = run("clrf", ["d", "big_claim.ari", "out"], self.dir, preexec_fn=limit_address_space)
        self.assertEqual(r.status, FAILED)
        self.assertEqual(self.split_banner("clrf", r.out), "Decoding...Not enough memory for the buffers\n")


class Timing(ScratchTest):
    """The timing options are the driver's, the same in every program, and
    each test takes one; every coder's containers are tested above."""

    def setUp(self):
        super().setUp()
        self.write("src", b"timing " * 1000)

    def test_no_option_prints_and_writes_nothing_more(self):
        r = self.run_coder("pindor", "src", "x.ari")
        self.assertEqual(self.split_banner("pindor", r.out), ENCODED)
        self.assertFalse(os.path.exists(self.path("rkgraph.tim")))

    def test_t_prints_the_report_line_only(self):
        for direction, source, message in (("e", "src", ENCODED), ("d", "x.ari", DECODED)):
            with self.subTest(direction=direction):
                self.run_coder("clrf", "src", "x.ari")
                r = self.run_coder("clrf", direction, "/t", source, "y")
                self.assertEqual(r.status, 0)
                rest = self.split_banner("clrf", r.out)
                self.assertEqual(rest[:len(message)], message)
                self.assertRegex(rest[len(message):], TIMING_LINE)
                self.assertFalse(os.path.exists(self.path("rkgraph.tim")))

    def test_r_writes_eight_bytes_of_cycles(self):
        r = self.run_coder("kolm_lb", "/r", "src", "x.ari")
        self.assertEqual(r.status, 0)
        line = self.split_banner("kolm_lb", r.out)[len(ENCODED):]
        self.assertRegex(line, TIMING_LINE)
        stored = self.read("rkgraph.tim")
        self.assertEqual(len(stored), 8)
        self.assertEqual(int.from_bytes(stored, "little"), int(line[5:21], 16))
        seconds = float(line.split("Time=")[1].split()[0])
        self.assertLess(seconds, 60.0)  # seconds of the run, not milliseconds

    def test_r_writes_into_the_current_directory_not_beside_the_target(self):
        os.mkdir(self.path("sub"))
        r = self.run_coder("kolm_lb", "/r", "src", os.path.join("sub", "x.ari"))
        self.assertEqual(r.status, 0)
        self.assertEqual(len(self.read("rkgraph.tim")), 8)
        self.assertEqual(sorted(os.listdir(self.path("sub"))), ["x.ari"])


class RoundTrips(ScratchTest):
    def test_real_files_round_trip_with_every_program(self):
        files = sample_files()
        for name, content in files.items():
            self.write(name, content)
        for coder in CODERS:
            for name, content in files.items():
                with self.subTest(coder=coder, file=name):
                    self.assertEqual(self.run_coder(coder, name, name + ".ari").status, 0)
                    self.assertEqual(self.read(name + ".ari")[:4], len(content).to_bytes(4, "little"))
                    self.assertEqual(self.run_coder(coder, "d", name + ".ari", name + ".back").status, 0)
                    self.assertEqual(self.read(name + ".back"), content)

    def test_many_megabytes(self):
        rng = random.Random(5)
        big = bytes(rng.choice(b"eeeettaaoinshrdlu  \n") for _ in range(1 << 20)) * 6
        self.write("big", big)
        for coder in CODERS:
            with self.subTest(coder=coder):
                self.assertEqual(self.run_coder(coder, "big", "big.ari").status, 0)
                self.assertLess(os.path.getsize(self.path("big.ari")), len(big) // 2)
                self.assertEqual(self.run_coder(coder, "d", "big.ari", "big.back").status, 0)
                self.assertEqual(self.read("big.back"), big)


# The model's vector widths that TALVORN_MODEL_WIDTH can force.
WIDTHS = ("128", "256")
# The start of the refusal of a width this build or processor cannot run.
UNRUNNABLE = "TALVORN_MODEL_WIDTH=256: "


def forced(width):
    return {"TALVORN_MODEL_WIDTH": width}


class ModelWidths(ScratchTest):
    """Each width of the model's steps, forced, in the programs themselves."""

    def runnable_widths(self):
        """The widths this build runs here; a refused 256 is a skipped subtest."""
        self.write("probe", b"probe")
        widths = []
        for width in WIDTHS:
            r = self.run_coder(CODERS[0], "probe", "probe.ari", env=forced(width))
            if width == "256" and r.status == FAILED and r.err.startswith(UNRUNNABLE):
                with self.subTest(width=width):
                    self.skipTest(r.err.strip())
                continue
            self.assertEqual((r.status, r.err), (0, ""))
            widths.append(width)
        return widths

    def test_every_width_writes_the_seed_containers(self):
        widths = self.runnable_widths()
        for coder in CODERS:
            for name, data in SEED_INPUTS.items():
                with open(os.path.join(SEED_CORPUS, coder + "-" + name), "rb") as f:
                    expected = f.read()[1:]
                self.write("src", data)
                for width in widths:
                    with self.subTest(coder=coder, input=name, width=width):
                        self.assertEqual(self.run_coder(coder, "src", "src.ari", env=forced(width)).status, 0)
                        self.assertEqual(self.read("src.ari"), expected)

    def test_each_width_reads_what_every_width_wrote(self):
        widths = self.runnable_widths()
        files = sample_files()
        for name, content in files.items():
            self.write(name, content)
        for coder in CODERS:
            for name, content in files.items():
                containers = {}
                for width in widths:
                    with self.subTest(coder=coder, file=name, width=width):
                        packed = "%s.%s.ari" % (name, width)
                        self.assertEqual(self.run_coder(coder, name, packed, env=forced(width)).status, 0)
                        containers[width] = self.read(packed)
                        self.assertEqual(containers[width], containers[widths[0]])
                for written in widths:
                    for reading in widths:
                        with self.subTest(coder=coder, file=name, written=written, reading=reading):
                            r = self.run_coder(coder, "d", "%s.%s.ari" % (name, written), "back", env=forced(reading))
                            self.assertEqual(r.status, 0)
                            self.assertEqual(self.read("back"), content)

    def test_a_width_that_cannot_run_is_refused_before_any_file_is_touched(self):
        self.write("src", b"abracadabra")
        self.write("old.ari", b"stays")
        values = ["512", "wide", "256 "]
        r = self.run_coder("clrf", "src", "x.ari", env=forced("256"))
        if r.status != 0:
            values.append("256")
        for value in values:
            with self.subTest(value=value):
                for args in (["src", "old.ari"], ["src", "new.ari"], ["d", "old.ari", "back"]):
                    r = self.run_coder("clrf", *args, env=forced(value))
                    self.assertEqual(r.status, FAILED)
                    self.assertEqual(self.split_banner("clrf", r.out), "")
                    self.assertTrue(r.err.startswith(UNRUNNABLE if value == "256" else
                                                     "TALVORN_MODEL_WIDTH must be 128, 256 or auto"), r.err)
                    self.assertEqual(self.read("old.ari"), b"stays")
                    self.assertFalse(os.path.exists(self.path("new.ari")))
                    self.assertFalse(os.path.exists(self.path("back")))


if __name__ == "__main__":
    unittest.main()
