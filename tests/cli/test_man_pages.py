"""The man pages the build writes (man/*.1.in, filled in by
cmake/install.cmake) against the programs: the programs of the build and the
usage block in talvorn.1, every option of talvorn_bench --help and its
default in talvorn_bench.1, the version in both. That they render without a
warning is checked where they are installed (scripts/ci_install.sh)."""
import os
import re
import shlex
import subprocess
import unittest

from cli_harness import BIN_DIR, CODERS, RUNNER, program_path, usage_block

MAN_DIR = os.path.join(BIN_DIR, "man")


def setUpModule():
    # The Windows programs get no man pages.
    if RUNNER:
        raise unittest.SkipTest("no man pages in a cross build")


ALTERNATING_FONTS = (".BR", ".RB", ".BI", ".IB", ".IR", ".RI")


def plain(roff):
    """The text of a roff line: font macros and changes dropped, escapes
    resolved; the arguments of an alternating font macro run together."""
    text = re.sub(r"\\f[BIRP]", "", roff)
    text = text.replace("\\-", "-").replace("\\(dq", '"').replace("\\e", "\\").replace("\\ ", " ")
    text = text.replace("\\c", "")
    macro, _, args = text.partition(" ")
    if macro in ALTERNATING_FONTS:
        return "".join(shlex.split(args))
    if macro in (".B", ".I"):
        return " ".join(shlex.split(args))
    return text


def sections(page):
    """{section name: its roff lines} of a page in build/man."""
    with open(os.path.join(MAN_DIR, page), encoding="utf-8") as f:
        lines = f.read().splitlines()
    found, name = {}, None
    for line in lines:
        if line.startswith(".SH "):
            name = line[4:].strip('"')
            found[name] = []
        elif name is not None:
            found[name].append(line)
    return found


def tagged_entries(lines):
    """{tag line: its text} of the .TP entries among `lines`, in plain text."""
    entries, tag, body = {}, None, []
    lines = list(lines) + [".TP"]
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.startswith((".TP", ".SH", ".PP")):
            if tag is not None:
                entries[tag] = " ".join(body)
            tag, body = None, []
            if line.startswith(".TP") and i + 1 < len(lines):
                tag = plain(lines[i + 1])
                i += 1
        elif tag is not None:
            body.append(plain(line))
        i += 1
    return entries


def options_in(text):
    return set(re.findall(r"(?<![\w-])(--?[a-z][\w-]*)", text))


def title_version(page):
    with open(os.path.join(MAN_DIR, page), encoding="utf-8") as f:
        th = next(line for line in f if line.startswith(".TH "))
    return re.search(r'"TALVORN ([^"]+)"', th).group(1)


def bench(*args):
    return subprocess.run([program_path("bench")] + list(args), stdout=subprocess.PIPE, check=True,
                          timeout=60).stdout.decode("utf-8")


class ProgramsPage(unittest.TestCase):
    def test_names_every_program_of_the_build(self):
        name = plain(" ".join(sections("talvorn.1")["NAME"]))
        programs = name.partition(" - ")[0]
        self.assertEqual([p.strip() for p in programs.split(",")], ["talvorn_" + c for c in CODERS])

    def test_usage_block_is_the_programs(self):
        lines = sections("talvorn.1")["OUTPUT"]
        start = lines.index("Usage:")
        block = [plain(line) for line in lines[start:lines.index(".EE", start)]]
        self.assertEqual("\n".join(block) + "\n", usage_block("talvorn_coder"))


class BenchPage(unittest.TestCase):
    def test_every_option_of_the_help_and_no_other(self):
        help_lines = [line for line in bench("--help").splitlines() if re.match(r"\s+-", line)]
        help_options = set().union(*(options_in(line.split()[0]) for line in help_lines))
        entries = tagged_entries(sections("talvorn_bench.1")["OPTIONS"])
        page_options = set().union(*(options_in(tag) for tag in entries))
        self.assertEqual(page_options, help_options)

    def test_defaults_are_the_helps(self):
        entries = tagged_entries(sections("talvorn_bench.1")["OPTIONS"])
        checked = 0
        for line in bench("--help").splitlines():
            m = re.match(r"\s+(?:-\w,)?(--[\w-]+) \S.*?=(\w+)(?:\s|$)", line)
            if not m:
                continue
            option, default = m.groups()
            with self.subTest(option=option):
                body = next(text for tag, text in entries.items() if option in options_in(tag))
                self.assertRegex(body, r"\(default %s\)|\b%s \(the default\)" % (default, default))
            checked += 1
        self.assertGreater(checked, 0, "no defaults found in --help")

    def test_version_is_the_programs(self):
        version = bench("--version").split()[-1]
        self.assertEqual(title_version("talvorn_bench.1"), version)
        self.assertEqual(title_version("talvorn.1"), version)


if __name__ == "__main__":
    unittest.main()
