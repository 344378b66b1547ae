"""What must hold whichever platform the programs under test
(TALVORN_BIN_DIR, possibly started by a runner such as wine) were built for:
the same containers, decoded files and console output as the same
programs built for this machine, a timing report in seconds, a clear
refusal of a buffer that a 32-bit address space cannot hold, and Windows'
null device refused as a source.

TALVORN_NATIVE_BIN_DIR names the folder of the programs built for this
machine, run directly; without it these tests are skipped.
"""
import os
import random
import re
import subprocess
import time
import unittest

from cli_harness import (CODERS, FAILED, TIMING, WINE_RUNNER, ScratchTest, is_32_bit_program, program_path,
                         usage_block)
from test_cli import sample_files

NATIVE_BIN_DIR = os.environ.get("TALVORN_NATIVE_BIN_DIR")
TIMING_AT_END = re.compile(TIMING + "$")


def run_native(coder, args, cwd):
    """Runs the native build of a program; returns (status, output)."""
    path = os.path.abspath(os.path.join(NATIVE_BIN_DIR, "talvorn_" + coder))
    proc = subprocess.run([path] + list(args), cwd=cwd, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=300)
    return proc.returncode, proc.stdout.decode("latin-1")


def comparison_inputs():
    """The round-trip files plus lengths and statistics that stress the
    coders' carries, renormalisations and the model's rescaling."""
    rng = random.Random(7)
    files = sample_files()
    files.update({
        "three": b"\x00\x00\x01",
        "len_255": bytes(rng.getrandbits(8) for _ in range(255)),
        "len_65537": bytes(rng.choice(b"ab") for _ in range(65537)),
        # Long stretches of one byte: the interval stays wide open, so the
        # range coders' carries and pending bytes pile up.
        "skewed": bytes(0 if rng.random() < 0.995 else rng.getrandbits(8) for _ in range(400000)),
        "ramp": bytes((i * i // 7) & 0xFF for i in range(70000)),
    })
    return files


@unittest.skipUnless(NATIVE_BIN_DIR, "TALVORN_NATIVE_BIN_DIR is not set")
class SameBytesAsNative(ScratchTest):
    def test_containers_and_decoded_files_are_identical(self):
        files = comparison_inputs()
        for name, content in files.items():
            self.write(name, content)
        for coder in CODERS:
            for name, content in files.items():
                with self.subTest(coder=coder, file=name):
                    r = self.run_coder(coder, name, name + ".ari")
                    native = run_native(coder, [name, name + ".native"], self.dir)
                    self.assertEqual((r.status, r.out), native)
                    self.assertEqual(self.read(name + ".ari"), self.read(name + ".native"))
                    r = self.run_coder(coder, "d", name + ".native", name + ".back")
                    self.assertEqual(r.status, 0)
                    self.assertEqual(self.read(name + ".back"), content)

    def test_damaged_containers_fail_alike(self):
        # Stored lengths stay small so that both builds can allocate them;
        # the payloads are noise, a cut payload and a flipped byte.
        rng = random.Random(11)
        self.write("src", bytes(rng.choice(b"abcdefgh") for _ in range(3000)))
        for coder in CODERS:
            self.assertEqual(run_native(coder, ["src", "good.ari"], self.dir)[0], 0)
            good = self.read("good.ari")
            flipped = bytearray(good)
            flipped[len(good) // 2] ^= 0x5A
            damaged = {
                "noise": bytes([0xB8, 0x0B, 0, 0]) + bytes(rng.getrandbits(8) for _ in range(600)),
                "cut": good[:len(good) // 3],
                "flipped": bytes(flipped),
                "header_only": bytes([9, 0, 0, 0]),
            }
            for kind, container in damaged.items():
                with self.subTest(coder=coder, damage=kind):
                    self.write("bad.ari", container)
                    r = self.run_coder(coder, "d", "bad.ari", "out")
                    produced = self.take_if_written("out")
                    native = run_native(coder, ["d", "bad.ari", "out"], self.dir)
                    self.assertEqual((r.status, r.out), native)
                    self.assertEqual(produced, self.take_if_written("out"))

    def take_if_written(self, name):
        """The bytes of `name`, which is then removed, or None where the run
        wrote none (a corrupt input leaves no target)."""
        if not os.path.exists(self.path(name)):
            return None
        content = self.read(name)
        os.remove(self.path(name))
        return content


class TimingInSeconds(ScratchTest):
    """The timer and its report are the driver's, around whichever coder's
    loop: one program shows their units for all; every coder's containers
    are compared above."""

    def test_report_is_in_seconds(self):
        rng = random.Random(3)
        self.write("big", bytes(rng.choice(b"eeeettaaoinshrdlu  \n") for _ in range(1 << 20)) * 8)
        started = time.monotonic()
        r = self.run_coder("pindor", "/t", "big", "big.ari")
        wall = time.monotonic() - started
        self.assertEqual(r.status, 0)
        report = TIMING_AT_END.search(r.out)
        self.assertIsNotNone(report, r.out)
        cycles, seconds = int(report.group(1), 16), float(report.group(2))
        # The timed span lies inside the process's lifetime. Eight megabytes
        # keep it well above the clock's resolution, and cycles per second
        # then come out as a processor clock rate, which they would not if
        # either reading had the wrong unit.
        self.assertLessEqual(seconds, wall)
        self.assertGreater(seconds, 0.0)
        self.assertTrue(2e8 <= cycles / seconds <= 2e10, (cycles, seconds))


@unittest.skipUnless(is_32_bit_program(program_path("pindor")), "the programs are not 32-bit")
class AddressSpace(ScratchTest):
    def test_length_beyond_a_32_bit_address_space_is_refused(self):
        # Decoding sizes the output buffer by the stored length; nearly 4 GiB
        # cannot be had by a 32-bit process.
        self.write("claim.ari", bytes([0xF0, 0xFF, 0xFF, 0xFF]) + bytes(16))
        for coder in CODERS:
            with self.subTest(coder=coder):
                self.write("out", b"old")
                r = self.run_coder(coder, "d", "claim.ari", "out")
                self.assertEqual(r.status, FAILED)
                self.assertEqual(self.split_banner(coder, r.out),
                                 "Decoding...Not enough memory for the buffers\n")
                self.assertEqual(self.read("out"), b"old")


@unittest.skipUnless(WINE_RUNNER, "the device NUL exists for Windows programs only")
class WindowsDevice(ScratchTest):
    def test_null_device_is_not_a_source(self):
        # NUL opens for reading like an empty file but is a device, as
        # /dev/null is on Linux; neither is a file to code.
        for coder in CODERS:
            with self.subTest(coder=coder):
                r = self.run_coder(coder, "NUL", "t.ari", argv0="prog")
                self.assertEqual(r.status, FAILED)
                self.assertEqual(self.split_banner(coder, r.out),
                                 "Cannot open source file\n" + usage_block(self.argv0_shown("prog")))
                self.assertFalse(os.path.exists(self.path("t.ari")))


if __name__ == "__main__":
    unittest.main()
