"""File names beyond ASCII, on every platform the programs are built for:
a source, a target and a folder named in Japanese, with accents or in Greek
are read, written and told apart from other files as any name is, and the
containers are the very bytes an ASCII name gives (and, with
TALVORN_NATIVE_BIN_DIR, the programs built for this machine give)."""
import os
import subprocess
import unittest

from cli_harness import CODERS, FAILED, WINE_RUNNER, ScratchTest, usage_block

NAMES = ["日本語のファイル.txt", "café crème.txt", "Ωμέγα.bin"]
FOLDER = "データ"
DATA = "多言語のテキスト, texte accentué, ελληνικά. ".encode("utf-8") * 300
NATIVE_BIN_DIR = os.environ.get("TALVORN_NATIVE_BIN_DIR")
SEPARATOR = "\\" if WINE_RUNNER else "/"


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

    def test_missing_source_with_such_a_name(self):
        r = self.run_coder("clrf", "存在しない.txt", "t.ari", argv0="prog")
        self.assertEqual(r.status, FAILED)
        self.assertEqual(self.split_banner("clrf", r.out),
                         "Cannot open source file\n" + usage_block(self.argv0_shown("prog")))
        self.assertFalse(os.path.exists(self.path("t.ari")))


if __name__ == "__main__":
    unittest.main()
