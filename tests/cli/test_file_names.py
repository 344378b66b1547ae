"""File names beyond ASCII, on every platform the programs are built for:
a source, a target and a folder named in Japanese, with accents or in Greek
are read, written and told apart from other files as any name is, and the
containers are the very bytes an ASCII name gives (and, with
TALVORN_NATIVE_BIN_DIR, the programs built for this machine give). Long
names, up to the longest a file system takes, are targets like any other:
the unfinished file beside one keeps whole characters of its name."""
import os
import subprocess
import unittest

from cli_harness import (CODERS, FAILED, WINE_RUNNER, ScratchTest, run_on_a_terminal, start_until_coding,
                         usage_block)
from test_target_safety import unfinished_files

NAMES = ["日本語のファイル.txt", "café crème.txt", "Ωμέγα.bin"]
FOLDER = "データ"
DATA = "多言語のテキスト, texte accentué, ελληνικά. ".encode("utf-8") * 300
NATIVE_BIN_DIR = os.environ.get("TALVORN_NATIVE_BIN_DIR")
SEPARATOR = "\\" if WINE_RUNNER else "/"
# Names longer than the part of a name the unfinished file keeps (its first
# 100 bytes), each with its 100th byte inside a character of 2, 3 or 4
# bytes, and the longest name a Linux file system takes (255 bytes).
LONG_NAMES = {
    "cyrillic": "a" + "д" * 60,
    "japanese": "長" * 34 + ".ari",
    "emoji": "ab" + "\U0001F600" * 31,
    "255 bytes": "名" * 85,
}
KEPT_BYTES = 100


def kept_part(name):
    """The longest start of `name` of at most KEPT_BYTES bytes that ends
    where a character ends."""
    kept = ""
    for char in name:
        if len((kept + char).encode("utf-8")) > KEPT_BYTES:
            break
        kept += char
    return kept


class FileNames(ScratchTest):
    def setUp(self):
        super().setUp()
        os.mkdir(self.path(FOLDER))
        self.write("plain.txt", DATA)
        for name in NAMES:
            self.write(name, DATA)

    def reference(self, coder):
        """The container of DATA made through ASCII names only."""
        self.assertEqual(self.run_coder(coder, "plain.txt", "plain.ari").status, 0)
        made = self.read("plain.ari")
        if NATIVE_BIN_DIR:
            native = os.path.abspath(os.path.join(NATIVE_BIN_DIR, "talvorn_" + coder))
            subprocess.run([native, "plain.txt", "native.ari"], cwd=self.dir, stdout=subprocess.DEVNULL,
                           check=True, timeout=300)
            self.assertEqual(self.read("native.ari"), made)
        return made

    def test_round_trip_through_names_beyond_ascii(self):
        for coder in CODERS:
            expected = self.reference(coder)
            for name in NAMES:
                with self.subTest(coder=coder, name=name):
                    packed = FOLDER + SEPARATOR + name + ".ari"
                    self.assertEqual(self.run_coder(coder, name, packed).status, 0)
                    self.assertEqual(self.read(os.path.join(FOLDER, name + ".ari")), expected)
                    back = "復元 " + name
                    r = self.run_coder(coder, "d", packed, back)
                    self.assertEqual(r.status, 0, r.out)
                    self.assertEqual(self.read(back), DATA)

    def test_same_file_under_two_spellings(self):
        name = NAMES[0]
        spellings = ["." + SEPARATOR + name, FOLDER + SEPARATOR + ".." + SEPARATOR + name]
        for coder in ("pindor", "kolm_lb"):
            for direction in ("e", "d"):
                for target in spellings:
                    with self.subTest(coder=coder, direction=direction, target=target):
                        r = self.run_coder(coder, direction, name, target, argv0="prog")
                        self.assertEqual(r.status, FAILED)
                        self.assertEqual(self.split_banner(coder, r.out),
                                         "Source and target are the same file\n" +
                                         usage_block(self.argv0_shown("prog")))
                        self.assertEqual(self.read(name), DATA)

    def test_usage_shows_the_program_in_such_a_folder(self):
        prog = FOLDER + SEPARATOR + "prog"
        r = self.run_coder("kolm_lb", argv0=os.path.join(FOLDER, "prog"))
        self.assertEqual(r.status, FAILED)
        shown = self.argv0_shown(os.path.join(FOLDER, "prog"))
        self.assertEqual(self.split_banner("kolm_lb", r.out).encode("latin-1").decode("utf-8"),
                         usage_block(shown))
        self.assertIn(prog, shown)

    def test_usage_on_a_console_shows_the_folder(self):
        # A terminal here, a console under wine, which shows what the program
        # writes to it in the terminal's UTF-8.
        self.run_coder("kolm_lb", argv0=os.path.join(FOLDER, "prog"))
        status, shown = run_on_a_terminal([os.path.join(".", FOLDER, "prog")], self.dir)
        self.assertEqual(status, FAILED)
        self.assertIn(self.argv0_shown(os.path.join(FOLDER, "prog")), shown)

    def test_missing_source_with_such_a_name(self):
        r = self.run_coder("clrf", "存在しない.txt", "t.ari", argv0="prog")
        self.assertEqual(r.status, FAILED)
        self.assertEqual(self.split_banner("clrf", r.out),
                         "Cannot open source file\n" + usage_block(self.argv0_shown("prog")))
        self.assertFalse(os.path.exists(self.path("t.ari")))


class LongNames(ScratchTest):
    def test_round_trip_through_long_names(self):
        self.write("plain.txt", DATA)
        for coder in CODERS:
            for kind, name in LONG_NAMES.items():
                # As long as `name`, a character changed at its end.
                other = name[:-1] + chr(ord(name[-1]) ^ 1)
                with self.subTest(coder=coder, name=kind):
                    self.assertLessEqual(len(name.encode("utf-8")), 255)
                    r = self.run_coder(coder, "plain.txt", name)
                    self.assertEqual(r.status, 0, r.out)
                    r = self.run_coder(coder, "d", name, other)
                    self.assertEqual(r.status, 0, r.out)
                    self.assertEqual(self.read(other), DATA)
                    self.assertEqual(unfinished_files(self.dir), [])
                    os.remove(self.path(name))
                    os.remove(self.path(other))

    def test_unfinished_file_keeps_whole_characters(self):
        # Seen while the coder runs: the new file beside the target is named
        # by the target's first whole characters, valid UTF-8 on every
        # platform (Linux takes any bytes, so a cut character shows only in
        # the name; Windows refuses it, as the round trip above shows).
        self.write("large", os.urandom(24 << 20))
        for kind in ("cyrillic", "emoji"):
            name = LONG_NAMES[kind]
            with self.subTest(name=kind):
                proc = start_until_coding("pindor", ["large", name], self.dir)
                unfinished = unfinished_files(self.dir)
                proc.stdout.read()
                proc.stdout.close()
                self.assertEqual(proc.wait(timeout=300), 0)
                self.assertEqual(len(unfinished), 1, unfinished)
                prefix = "." + kept_part(name) + ".talvorn-"
                self.assertTrue(unfinished[0].startswith(prefix), (unfinished[0], prefix))
                self.assertEqual(len(unfinished[0]), len(prefix) + 6)
                self.assertTrue(os.path.exists(self.path(name)))


if __name__ == "__main__":
    unittest.main()
