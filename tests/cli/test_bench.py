"""talvorn_bench: sizes equal to the programs', the output formats,
the chart, the option errors and the inputs it skips."""
import csv
import io
import json
import os
import subprocess
import unittest
import xml.etree.ElementTree as ET

from cli_harness import CODERS, RUNNER, ScratchTest, generated, program_path

BENCH = program_path("bench")
QUICK = ["-i", "1", "-w", "0"]
SVG = "{http://www.w3.org/2000/svg}"


def setUpModule():
    # The bench is built only where its libraries are (not in the cross build
    # for Windows); a native build without it is a failure, not a skip.
    if RUNNER and not os.path.exists(BENCH):
        raise unittest.SkipTest("talvorn_bench is not part of this build")


class BenchResult:
    def __init__(self, proc):
        self.status = proc.returncode
        self.out = proc.stdout.decode("utf-8")
        self.err = proc.stderr.decode("utf-8")


def sample_files():
    """Inputs by kind: text, an executable-like mix, random, runs, tiny ones."""
    return {"text.txt": generated("text", 30000, 7), "exe.bin": generated("executable", 30000, 7),
            "noise.bin": generated("random", 20000, 7), "runs.bin": generated("runs", 30000, 7),
            "one.bin": b"x", "empty.bin": b""}


class BenchTest(ScratchTest):
    def bench(self, *args, cwd=None, env=None, cpus=None):
        """Runs the bench; `cpus`, a set of processors, is its affinity from
        the start, as under taskset."""
        proc = subprocess.run(RUNNER + [BENCH] + list(args), cwd=cwd or self.dir,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600,
                              env=None if env is None else dict(os.environ, **env),
                              preexec_fn=None if cpus is None else lambda: os.sched_setaffinity(0, cpus))
        return BenchResult(proc)

    def make_inputs(self):
        os.mkdir(self.path("in"))
        for name, data in sample_files().items():
            self.write(os.path.join("in", name), data)
        return self.path("in")

    def bench_json(self, *args):
        r = self.bench("--format", "json", *QUICK, *args)
        self.assertEqual(r.status, 0, r.err)
        return json.loads(r.out)


class SizesMatchDeliverables(BenchTest):
    def test_every_coder_on_every_file(self):
        doc = self.bench_json(self.make_inputs())
        names = sorted(sample_files())
        self.assertEqual([i["input"] for i in doc["inputs"]], ["in/" + n for n in names])
        for entry in doc["inputs"]:
            source = self.path(entry["input"])
            self.assertEqual(entry["length"], os.path.getsize(source))
            self.assertEqual([c["coder"] for c in entry["coders"]], CODERS)
            for c in entry["coders"]:
                with self.subTest(input=entry["input"], coder=c["coder"]):
                    target = self.path("out." + c["coder"])
                    r = subprocess.run([program_path(c["coder"]), "e", source, target],
                                       stdout=subprocess.PIPE, timeout=300)
                    self.assertEqual(r.returncode, 0)
                    self.assertEqual(c["size_bytes"], os.path.getsize(target))


class Formats(BenchTest):
    def test_json_figures_agree_with_sizes(self):
        doc = self.bench_json(self.make_inputs(), "-c", "clrf,pindor")
        self.assertTrue(doc["plan"]["verified"])
        self.assertEqual(doc["plan"]["iterations"], 1)
        total = doc["total"]
        self.assertEqual(total["length"], sum(len(d) for d in sample_files().values()))
        for entry in doc["inputs"] + [total]:
            self.assertEqual([c["coder"] for c in entry["coders"]], ["clrf", "pindor"])
            self.assertGreaterEqual(entry["model"]["intervals"], entry["length"])
            for c in entry["coders"]:
                self.assertEqual(c["encode"]["runs"] >= 1, True)
                if entry["length"]:
                    self.assertAlmostEqual(c["ratio"], entry["length"] / c["size_bytes"])
                    self.assertAlmostEqual(c["bits_per_byte"], 8 * c["size_bytes"] / entry["length"])
                    self.assertGreater(c["decode"]["median_mb_s"], 0)
                else:
                    self.assertIsNone(c["bits_per_byte"])
        self.assertGreater(doc["machine"]["tsc_hz"], 1e6)
        self.assertIsNone(doc["machine"]["pinned_cpu"])
        for entry in doc["inputs"] + [total]:
            ideal = entry["ideal"]
            self.assertEqual(ideal["size_bytes"], -(-ideal["bits"] // 8) + 4 if ideal["bits"] else 4)
            for c in entry["coders"]:
                loss = c["loss"]
                self.assertAlmostEqual(loss["bits"], 8 * (c["size_bytes"] - 4) - ideal["bits"], places=6)
                self.assertEqual(loss["bytes"], c["size_bytes"] - ideal["size_bytes"])
                if entry is total or not ideal["bits"]:
                    self.assertIsNone(loss["ppm"])
                else:
                    self.assertAlmostEqual(loss["ppm"], loss["bits"] / ideal["bits"] * 1e6)
                alone = c["alone"]
                self.assertEqual(alone["encode"]["runs"], c["encode"]["runs"])
                self.assertEqual(c["cold"]["decode"]["runs"], c["decode"]["runs"])
                self.assertGreater(c["cold"]["encode"]["median_seconds"], 0)
                self.assertGreaterEqual(c["cold"]["encode"]["page_faults_per_run"], 0)
                if entry["intervals"]:
                    self.assertAlmostEqual(alone["decode"]["median_cycles_per_interval"],
                                           alone["decode"]["median_cycles"] / entry["intervals"])
        # Every timed run is kept, in order; the total's are the inputs' run by run.
        r = self.bench("--format", "json", "-i", "3", "-w", "0", "-c", "clrf,pindor", self.path("in"))
        self.assertEqual(r.status, 0, r.err)
        kept = json.loads(r.out)
        for entry in kept["inputs"] + [kept["total"]]:
            spans = [entry["memcpy"], entry["model"]["encode"], entry["model"]["decode"]]
            for c in entry["coders"]:
                spans += [c["encode"], c["decode"], c["alone"]["encode"], c["alone"]["decode"],
                          c["cold"]["encode"], c["cold"]["decode"]]
            for span in spans:
                self.assertEqual(len(span["seconds"]), 3)
                self.assertEqual(len(span["cycles"]), 3)
                if entry is not kept["total"]:  # the total's median is the sum of the inputs' medians
                    self.assertAlmostEqual(span["median_seconds"], sorted(span["seconds"])[1])
                    self.assertAlmostEqual(span["best_cycles"], min(span["cycles"]))
        for k, c in enumerate(kept["total"]["coders"]):
            for direction in ("encode", "decode"):
                self.assertEqual(len(c[direction]["seconds"]), 3)
                for run in range(3):
                    self.assertAlmostEqual(c[direction]["seconds"][run],
                                           sum(e["coders"][k][direction]["seconds"][run] for e in kept["inputs"]))
        # Memory: the coder's state, and a run's buffers, tables and state as a
        # program holds them (at least the source with its tail and the
        # output); the total's peak is the largest input's.
        model = doc["model_memory"]
        self.assertGreater(model["decode_bytes"], model["encode_bytes"])
        for entry in doc["inputs"]:
            for c in entry["coders"]:
                memory = c["memory"]
                self.assertGreater(memory["state_bytes"], 0)
                self.assertGreaterEqual(memory["encode_peak_bytes"], entry["length"] + 64 + c["size_bytes"] +
                                        model["encode_bytes"] + memory["state_bytes"])
                self.assertGreaterEqual(memory["decode_peak_bytes"], c["size_bytes"] + 64 + entry["length"] +
                                        model["decode_bytes"] + memory["state_bytes"])
        for k, c in enumerate(total["coders"]):
            for key in ("encode_peak_bytes", "decode_peak_bytes", "state_bytes"):
                self.assertEqual(c["memory"][key], max(e["coders"][k]["memory"][key] for e in doc["inputs"]))
        machine = doc["machine"]
        self.assertGreater(machine["processors"], 0)
        if os.path.exists("/proc/loadavg"):
            self.assertEqual(machine["kernel"], open("/proc/sys/kernel/osrelease").read().strip())
            self.assertGreaterEqual(machine["load_average"]["start"], 0)
            self.assertGreaterEqual(machine["load_average"]["end"], 0)
            self.assertGreater(machine["peak_resident_bytes"], 0)
        for c in total["coders"]:
            self.assertEqual(c["size_bytes"],
                             sum(e["coders"][[x["coder"] for x in e["coders"]].index(c["coder"])]["size_bytes"]
                                 for e in doc["inputs"]))

    def test_csv_has_one_row_per_file_and_coder(self):
        r = self.bench("--format", "csv", *QUICK, self.make_inputs())
        self.assertEqual(r.status, 0, r.err)
        rows = list(csv.DictReader(io.StringIO(r.out)))
        coder_rows = [(row["input"], row["coder"]) for row in rows if row["kind"] == "coder"]
        files = ["in/" + n for n in sorted(sample_files())] + ["total"]
        self.assertEqual(coder_rows, [(f, c) for f in files for c in CODERS])
        references = [(row["input"], row["coder"]) for row in rows if row["kind"] == "reference"]
        self.assertEqual(references, [(f, ref) for f in files for ref in ("entropy", "ideal", "memcpy", "model")])
        # A speed of a one-byte input may round to 0.0 MB/s, in a slow build.
        tiny = ("in/empty.bin", "in/one.bin")
        for row in rows:
            if row["kind"] == "coder" and row["input"] != "in/empty.bin":
                self.assertGreater(float(row["size_bytes"]), 0)
                self.assertGreater(float(row["alone_decode_cycles_per_interval"]), 0)
                self.assertGreaterEqual(float(row["loss_bits"]), 0)
                if row["input"] not in tiny:
                    self.assertGreater(float(row["decode_mb_s_best"]), 0)
                    self.assertGreater(float(row["cold_encode_mb_s"]), 0)
                self.assertEqual(row["loss_ppm"] == "", row["input"] == "total")
            if row["coder"] == "ideal" and row["input"] != "in/empty.bin":
                self.assertGreaterEqual(float(row["size_bytes"]), 4)

    def test_table_and_markdown(self):
        inputs = self.make_inputs()
        # The table comes in sections of whole column sets, each with every
        # input (all sets take more than one); markdown is one table.
        cases = [("table", "input  ", [], None), ("table", "input  ", ["--columns", "loss,size"], 1),
                 ("table", "input  ", ["--columns", "alone"], 1), ("markdown", "| input | coder |", [], 1)]
        for fmt, marker, columns, sections in cases:
            with self.subTest(format=fmt, columns=columns):
                r = self.bench("--format", fmt, *QUICK, "-c", "vorkade", *columns, inputs)
                self.assertEqual(r.status, 0, r.err)
                if sections is None:
                    sections = r.out.count(marker)
                    self.assertGreater(sections, 1)
                self.assertEqual(r.out.count(marker), sections)
                self.assertEqual(r.out.count("vorkade"), sections * (len(sample_files()) + 1))
                self.assertIn("total", r.out)
                self.assertIn("machine:", r.out)
                if fmt == "table":
                    self.assertLessEqual(max(len(line) for line in r.out.splitlines()), 132)
                    table = r.out.split("1 timed runs")[0]
                    self.assertEqual("cyc/int" in table, "alone" in columns or not columns)
                    self.assertEqual("ppm" in table, "loss,size" in columns or not columns)

    def test_output_file(self):
        r = self.bench("--format", "json", *QUICK, "-o", "results.json", self.make_inputs())
        self.assertEqual(r.status, 0, r.err)
        self.assertEqual(r.out, "")
        self.assertEqual(len(json.loads(self.read("results.json"))["inputs"]), len(sample_files()))

    def test_no_progress_when_not_a_terminal(self):
        r = self.bench(*QUICK, self.make_inputs())
        self.assertEqual(r.status, 0, r.err)
        self.assertEqual(r.err, "")

    def test_progress_on_a_terminal(self):
        # Standard error on a pseudo-terminal, standard output a pipe: the
        # progress names each input there, and the results are unchanged.
        import pty
        self.write("a.txt", b"abracadabra" * 20)
        leader, follower = pty.openpty()
        try:
            proc = subprocess.run(RUNNER + [BENCH, "--format", "csv", *QUICK, "-c", "clrf", "a.txt"], cwd=self.dir,
                                  stdout=subprocess.PIPE, stderr=follower, timeout=600)
            os.close(follower)
            follower = None
            shown = b""
            while True:
                try:
                    chunk = os.read(leader, 4096)
                except OSError:  # the terminal's other side is closed and read
                    break
                if not chunk:
                    break
                shown += chunk
        finally:
            if follower is not None:
                os.close(follower)
            os.close(leader)
        self.assertEqual(proc.returncode, 0)
        self.assertIn(b"[1/1] a.txt: ", shown)
        rows = list(csv.DictReader(io.StringIO(proc.stdout.decode("utf-8"))))
        self.assertIn("a.txt", {row["input"] for row in rows})

    def test_default_runs_and_warm_up(self):
        # Without -i and -w: five timed runs per figure after one warm-up; a
        # count given is taken, one option changed at a time.
        self.write("a.txt", b"abracadabra" * 20)
        for args, runs, warmup in (([], 5, 1), (["-i", "2"], 2, 1), (["-w", "0"], 5, 0)):
            with self.subTest(args=args):
                r = self.bench("--format", "json", "-c", "clrf", *args, "a.txt")
                self.assertEqual(r.status, 0, r.err)
                doc = json.loads(r.out)
                self.assertEqual(doc["plan"]["warmup"], warmup)
                self.assertTrue(doc["plan"]["verified"])
                coder = doc["inputs"][0]["coders"][0]
                self.assertEqual((coder["encode"]["runs"], coder["decode"]["runs"]), (runs, runs))

    def test_no_verify_is_recorded(self):
        self.write("a.txt", b"abracadabra" * 20)
        doc = self.bench_json("-c", "clrf", "--no-verify", "a.txt")
        self.assertFalse(doc["plan"]["verified"])


class Chart(BenchTest):
    def test_svg_has_a_panel_per_input_and_the_figures_of_the_json(self):
        inputs = self.make_inputs()
        coders = ["kolm_lb", "trevanok", "pindor"]
        r = self.bench(*QUICK, "-c", ",".join(coders), "--plot", "chart.svg", "-f", "json", "-o", "r.json", inputs)
        self.assertEqual(r.status, 0, r.err)
        doc = json.loads(self.read("r.json"))
        root = ET.fromstring(self.read("chart.svg"))
        self.assertEqual(root.tag, SVG + "svg")
        panels = [g for g in root.iter(SVG + "g") if g.get("class") == "panel"]
        entries = doc["inputs"] + [doc["total"]]
        self.assertEqual([p.get("data-input") for p in panels], [e["input"] for e in entries])
        for panel, entry in zip(panels, entries):
            with self.subTest(input=entry["input"]):
                groups = [g for g in panel.iter(SVG + "g") if g.get("class") == "coder"]
                self.assertEqual([g.get("data-coder") for g in groups], coders)
                references = [g.get("data-reference") for g in panel.iter(SVG + "g") if g.get("class") == "reference"]
                self.assertEqual(references, ["model", "memcpy"])
                for g, c in zip(groups, entry["coders"]):
                    self.assertAlmostEqual(float(g.get("data-loss-bits")), c["loss"]["bits"], places=1)
                    bars = {b.get("data-direction"): b for b in g.iter(SVG + "g") if b.get("class") == "bar"}
                    self.assertEqual(sorted(bars), ["decode", "encode"])
                    if entry["length"]:
                        for direction in ("encode", "decode"):
                            own = c["alone"][direction]["median_cycles"] / entry["length"]
                            model = entry["model"][direction]["median_cycles"] / entry["length"]
                            self.assertAlmostEqual(float(bars[direction].get("data-own")), own, places=1)
                            self.assertAlmostEqual(float(bars[direction].get("data-model")), model, places=1)
        texts = " ".join(t.text or "" for t in root.iter(SVG + "text"))
        self.assertIn("cycles per input byte", texts)
        self.assertIn("loss over the ideal, bits", texts)
        # One input is its own total.
        r = self.bench(*QUICK, "-c", "clrf", "--plot", "one.svg", os.path.join("in", "text.txt"))
        self.assertEqual(r.status, 0, r.err)
        panels = [g.get("data-input") for g in ET.fromstring(self.read("one.svg")).iter(SVG + "g")
                  if g.get("class") == "panel"]
        self.assertEqual(panels, ["in/text.txt"])


class Interleaved(BenchTest):
    def test_rounds_give_the_same_sizes_and_counts(self):
        inputs = self.make_inputs()
        docs = {}
        for option in ([], ["--interleave"]):
            r = self.bench("--format", "json", "-i", "3", "-w", "1", "-c", "clrf,rans", *option, inputs)
            self.assertEqual(r.status, 0, r.err)
            docs[bool(option)] = json.loads(r.out)
        self.assertEqual(docs[True]["plan"]["interleaved"], True)
        self.assertEqual(docs[False]["plan"]["interleaved"], False)
        for interleaved, back_to_back in zip(docs[True]["inputs"], docs[False]["inputs"]):
            self.assertEqual(interleaved["model"]["intervals"], back_to_back["model"]["intervals"])
            self.assertEqual(len(interleaved["memcpy"]["seconds"]), 3)
            for c, b in zip(interleaved["coders"], back_to_back["coders"]):
                self.assertEqual(c["size_bytes"], b["size_bytes"])
                self.assertEqual(c["loss"]["fixed_bits"], b["loss"]["fixed_bits"])
                for span in (c["encode"], c["decode"], c["alone"]["encode"], c["alone"]["decode"]):
                    self.assertEqual(len(span["seconds"]), 3)
        r = self.bench(*QUICK, "--interleave", "-c", "clrf", inputs)
        self.assertEqual(r.status, 0, r.err)
        self.assertIn("interleaved in rounds across the inputs and coders", r.out)
        self.assertEqual(docs[True]["plan"]["interleaved_rounds"], "across the inputs")
        self.assertIsNone(docs[False]["plan"]["interleaved_rounds"])


class BuiltIn(BenchTest):
    def test_no_paths_measures_the_built_in_set(self):
        doc = self.bench_json("-c", "clrf")
        self.assertEqual([i["input"] for i in doc["inputs"]], ["text", "skewed", "random", "runs"])
        lengths = [i["length"] for i in doc["inputs"]]
        self.assertEqual(lengths, [1 << 20, 1 << 20, 1 << 19, 1 << 20])
        # The same bytes every time: the sizes do not change between runs.
        again = self.bench_json("-c", "clrf")
        self.assertEqual([i["coders"][0]["size_bytes"] for i in doc["inputs"]],
                         [i["coders"][0]["size_bytes"] for i in again["inputs"]])
        random_input = doc["inputs"][2]
        self.assertGreater(random_input["entropy"]["bits_per_byte"], 7.99)


class OptionErrors(BenchTest):
    def test_bad_command_lines(self):
        cases = [
            (["-c", "nosuch"], "unknown coder 'nosuch'"),
            (["-c", "clrf,pindr"], "unknown coder 'pindr'"),
            (["-c", "clrf,"], "unknown coder ''"),
            (["-i", "0"], "--iterations"),
            (["-i", "many"], "--iterations"),
            (["-w", "-1"], "--warmup"),
            (["--min-time", "0"], "--min-time"),
            (["-i", "3", "--min-time", "1"], "excludes"),
            (["--format", "xml"], "--format"),
            (["--plot-y", "bpb"], "--plot-y"),
            (["--columns", "size,widths"], "unknown column set 'widths'"),
            (["--cpu", "-1"], "--cpu"),
            (["--bogus"], "--bogus"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                r = self.bench(*args)
                self.assertEqual(r.status, 2, r.err)
                self.assertIn(message, r.err)
                self.assertEqual(r.out, "")

    def test_help_and_version(self):
        r = self.bench("--help")
        self.assertEqual(r.status, 0)
        for option in ("--coders", "--iterations", "--warmup", "--min-time", "--no-verify", "--format",
                       "--output", "--plot", "--columns", "--cpu", "--compare", "--against", "--version"):
            self.assertIn(option, r.out)
        r = self.bench("--version")
        self.assertEqual((r.status, r.out.strip()), (0, "talvorn_bench 1.04"))

    def test_unwritable_output_fails_before_measuring(self):
        for option in ("-o", "--plot"):
            with self.subTest(option=option):
                r = self.bench(option, os.path.join(self.dir, "no", "such", "dir", "f"), self.make_inputs()
                               if not os.path.exists(self.path("in")) else self.path("in"))
                self.assertEqual(r.status, 1)
                self.assertIn("cannot create", r.err)
                self.assertEqual(r.out, "")


class Outputs(BenchTest):
    def test_a_failed_run_leaves_earlier_outputs_as_they_were(self):
        inputs = self.make_inputs()
        configured = os.sysconf("SC_NPROCESSORS_CONF")
        # Runs that fail after the outputs are made: a processor refused, a
        # base whose figures cannot be compared (checked before measuring).
        self.write("bad.json", json.dumps({"inputs": [{"input": "x", "length": 1, "coders": [
            {"coder": "clrf", "size_bytes": 0}]}]}).encode())
        failures = [["--cpu", str(configured)], ["--compare", "bad.json"]]
        for args in failures:
            with self.subTest(args=args):
                self.write("results.json", b"an earlier run")
                self.write("chart.svg", b"an earlier chart")
                self.write("saved.json", b"an earlier save")
                r = self.bench(*QUICK, "-c", "clrf", "-f", "json", "-o", "results.json", "--plot", "chart.svg",
                               "--save-json", "saved.json", *args, inputs)
                self.assertEqual(r.status, 1, r.err)
                self.assertEqual(self.read("results.json"), b"an earlier run")
                self.assertEqual(self.read("chart.svg"), b"an earlier chart")
                self.assertEqual(self.read("saved.json"), b"an earlier save")
                self.assertEqual(sorted(os.listdir(self.dir)), ["bad.json", "chart.svg", "in", "results.json",
                                                                "saved.json"])

    def test_the_json_saved_besides_another_format(self):
        r = self.bench(*QUICK, "-c", "clrf", "-f", "csv", "--save-json", "saved.json", self.make_inputs())
        self.assertEqual(r.status, 0, r.err)
        rows = list(csv.DictReader(io.StringIO(r.out)))
        saved = json.loads(self.read("saved.json"))
        self.assertEqual(sorted({row["input"] for row in rows}), sorted([e["input"] for e in saved["inputs"]] + ["total"]))
        for entry in saved["inputs"]:
            row = next(row for row in rows if row["input"] == entry["input"] and row["coder"] == "clrf")
            self.assertEqual(int(row["size_bytes"]), entry["coders"][0]["size_bytes"])
            self.assertEqual(len(entry["coders"][0]["decode"]["seconds"]), 1)

    def test_an_output_that_is_an_input_is_refused(self):
        inputs = self.make_inputs()
        text = os.path.join(inputs, "text.txt")
        os.symlink(text, self.path("link.txt"))
        before = self.read(text)
        cases = [(["--plot", text, text], "the output file {} is the input {}".format(text, text)),
                 (["-o", "link.txt", inputs], "the output file link.txt is the input in/text.txt"),
                 (["--plot", text, inputs], "is the input in/text.txt"),
                 (["-o", "r.json", "--plot", "r.json", text], "-o and --plot name one file, r.json"),
                 (["--save-json", text, text], "the output file {} is the input {}".format(text, text)),
                 (["-o", "r.json", "--save-json", "r.json", text], "-o and --save-json name one file, r.json")]
        for args, message in cases:
            with self.subTest(args=args):
                r = self.bench(*QUICK, "-c", "clrf", *args)
                self.assertEqual(r.status, 2, r.err)
                self.assertIn(message, r.err)
                self.assertEqual(r.out, "")
                self.assertEqual(self.read(text), before)
                self.assertFalse(os.path.exists(self.path("r.json")))


class Compare(BenchTest):
    def refused(self, cases):
        """Each (arguments, status, message): refused with that status and message, nothing on standard output."""
        for args, status, message in cases:
            with self.subTest(args=args):
                r = self.bench(*args)
                self.assertEqual(r.status, status, r.err)
                self.assertIn(message, r.err)
                self.assertEqual(r.out, "")

    def ratio_cells(self, out):
        """The ratio cells of the comparison table, by row."""
        table = out.split("\n\nmismatch")[0].split("\n\nnew / base")[0]
        return [line.split()[-5:] for line in table.splitlines()[1:] if line.strip()]

    def test_a_run_with_itself(self):
        r = self.bench("--format", "json", "-i", "3", "-w", "0", "-o", "base.json", self.make_inputs())
        self.assertEqual(r.status, 0, r.err)
        r = self.bench("--compare", "base.json", "--against", "base.json")
        self.assertEqual(r.status, 0, r.err)
        rows = self.ratio_cells(r.out)
        # Per input and the total: memcpy, model and every coder.
        self.assertEqual(len(rows), (len(sample_files()) + 1) * (2 + len(CODERS)))
        cells = [c for row in rows for c in row if c != "-"]
        self.assertTrue(cells)
        self.assertEqual(set(cells), {"1.00"})  # and none marked with "*"
        self.assertNotIn("mismatch", r.out)

    def comparison_rows(self, out):
        """(input, row name) -> the five ratio cells, for every row of the table."""
        table = out.split("\n\nmismatch")[0].split("\n\nnew / base")[0]
        rows, current = {}, None
        for line in table.splitlines()[1:]:
            if not line.strip():
                continue
            words = line.split()
            if not line.startswith(" "):
                current = words.pop(0)
            rows[(current, words[0])] = words[-5:]
        return rows

    def test_marks_what_the_kept_runs_show_and_at_least_the_minimal_effect(self):
        r = self.bench("--format", "json", *QUICK, "-c", "clrf,kolm_lb", "-o", "run.json", self.make_inputs())
        self.assertEqual(r.status, 0, r.err)
        runs = [0.250, 0.251, 0.249, 0.2505, 0.2495]
        # Per input: the new run's times and the base's, then the cell expected.
        cases = {"in/text.txt": (runs, [2 * t for t in runs], "0.50*"),
                 "in/exe.bin": ([1.01 * t for t in runs], runs, "1.01"),    # significant, below 2 %
                 "in/noise.bin": (runs, runs, "1.00"),
                 "in/runs.bin": (runs[:3], [2 * t for t in runs[:3]], "0.50"),  # too few runs to test
                 "in/one.bin": (runs[:4] + [3 * runs[4]], runs, "1.00"),    # one outlier
                 "in/empty.bin": (runs, None, "0.50"),                      # a base of an older bench
                 "total": (runs, [2 * t for t in runs], "0.50*")}
        run = json.loads(self.read("run.json"))
        new, base = json.loads(json.dumps(run)), json.loads(json.dumps(run))

        def set_runs(entry, times, empty_times=None):
            """Every timed figure of the entry with these runs (none: without them, median 0.5 s)."""
            stack = [entry]
            while stack:
                node = stack.pop()
                if isinstance(node, dict):
                    if "median_seconds" in node:
                        if times is None:
                            node["median_seconds"] = 0.5
                            del node["seconds"]
                        else:
                            node["median_seconds"], node["seconds"] = sorted(times)[len(times) // 2], times
                    stack.extend(node.values())
                elif isinstance(node, list):
                    stack.extend(node)

        for new_entry, base_entry in zip(new["inputs"] + [new["total"]], base["inputs"] + [base["total"]]):
            new_times, base_times, _ = cases[new_entry["input"]]
            set_runs(new_entry, new_times)
            set_runs(base_entry, base_times)
        # As runs pooled a side, which the test alone marks (one run a side:
        # test_one_run_a_side_is_held_to_its_drift).
        new["pooled_runs"] = base["pooled_runs"] = 4
        self.write("new.json", json.dumps(new).encode())
        self.write("base.json", json.dumps(base).encode())
        timed = 1 + 2 + 2 * 4  # memcpy, the model, and each coder's four timed figures
        for min_effect, marked_exe in ((None, False), ("0.5", True)):
            with self.subTest(min_effect=min_effect):
                extra = ["--min-effect", min_effect] if min_effect else []
                r = self.bench("--compare", "base.json", "--against", "new.json", *extra)
                self.assertEqual(r.status, 0, r.err)
                expected = {}
                for name, (_, _, cell) in cases.items():
                    if name == "in/exe.bin" and marked_exe:
                        cell += "*"
                    expected[(name, "(memcpy)")] = ["-", cell, "-", "-", "-"]
                    expected[(name, "(model)")] = ["-", cell, cell, "-", "-"]
                    for coder in ("clrf", "kolm_lb"):
                        expected[(name, coder)] = ["1.00", cell, cell, cell, cell]
                self.assertEqual(self.comparison_rows(r.out), expected)
                marked = timed * (2 + marked_exe)
                self.assertIn("tested: {} timed figures, Mann-Whitney U on the runs' times at alpha 0.05; "
                              "not testable: {} (too few runs kept); marked: {}".format(5 * timed, 2 * timed, marked),
                              r.out)
                self.assertIn("significance cannot be tested", r.out)
                self.assertIn("the test on the pooled runs' medians, which hold the drift between processes", r.out)
        # On request the p-values, in the table and in JSON with the interval.
        r = self.bench("--compare", "base.json", "--against", "new.json", "--show-p")
        self.assertEqual(r.status, 0, r.err)
        self.assertIn("0.50* p=0.0079", r.out)  # 2 / 252: five runs a side, every one apart
        r = self.bench("--compare", "base.json", "--against", "new.json", "-f", "json")
        self.assertEqual(r.status, 0, r.err)
        doc = json.loads(r.out)
        self.assertEqual((doc["tested"], doc["untestable"], doc["marked"], doc["alpha"], doc["min_effect_percent"]),
                         (5 * timed, 2 * timed, 2 * timed, 0.05, 2))
        cells = {(row["input"], row["row"]): row["figures"] for row in doc["rows"]}
        text = cells[("in/text.txt", "clrf")]["decode"]
        self.assertTrue(text["marked"])
        self.assertAlmostEqual(text["p_value"], 2 / 252)
        self.assertLess(text["interval"][0], 0.5)
        self.assertGreater(text["interval"][1], 0.5)
        self.assertAlmostEqual(text["estimate"], 0.5, places=2)
        self.assertIsNone(cells[("in/runs.bin", "clrf")]["decode"]["p_value"])
        self.assertEqual(cells[("in/text.txt", "clrf")]["size"], {"ratio": 1.0, "marked": False})

    def test_one_run_a_side_is_held_to_its_drift(self):
        r = self.bench("--format", "json", *QUICK, "-c", "clrf,kolm_lb", "-o", "run.json", self.make_inputs())
        self.assertEqual(r.status, 0, r.err)
        run = json.loads(self.read("run.json"))
        base_runs = [0.250, 0.251, 0.249, 0.2505, 0.2495]

        def saved(name, factor):
            """The run with every timed figure at factor(input, row) times the base's runs."""
            doc = json.loads(json.dumps(run))
            for entry in doc["inputs"] + [doc["total"]]:
                rows = [("(memcpy)", entry["memcpy"]), ("(model)", entry["model"])]
                rows += [(c["coder"], c) for c in entry["coders"]]
                for row, node in rows:
                    stack = [node]
                    while stack:
                        n = stack.pop()
                        if isinstance(n, dict):
                            if "median_seconds" in n:
                                n["seconds"] = [t * factor(entry["input"], row) for t in base_runs]
                                n["median_seconds"] = sorted(n["seconds"])[2]
                            stack.extend(n.values())
            self.write(name, json.dumps(doc).encode())
            return name

        base = saved("base.json", lambda i, row: 1.0)
        # One input 10 % slower throughout, as in a slow second of the machine,
        # and kolm_lb twice as slow on another: only kolm_lb's cells are marked.
        new = saved("new.json", lambda i, row: 1.1 if i == "in/exe.bin" else 2.0 if (
            i == "in/text.txt" and row == "kolm_lb") else 1.0)
        r = self.bench("--compare", base, "--against", new)
        self.assertEqual(r.status, 0, r.err)
        marked = {(k, f) for k, cells in self.comparison_rows(r.out).items()
                  for f, cell in enumerate(cells) if cell.endswith("*")}
        self.assertEqual(marked, {(("in/text.txt", "kolm_lb"), f) for f in range(1, 5)})
        self.assertIn("beyond the drift between two processes, which one run a side cannot show", r.out)
        self.assertIn("pool runs (--compare and --against given more than once)", r.out)
        self.assertIn("note: a run taken back to back", r.out)
        # The loops' test: with this run's few inputs no loop can be shifted,
        # which the footer says; a loop slower for a whole process is named.
        self.assertRegex(r.out, r"note: with \d inputs no loop can be found shifted")
        self.assertIn("marked as a change of that loop: one run a side cannot tell the two apart", r.out)
        # Both runs interleaved: no such note.
        for name in (base, new):
            doc = json.loads(self.read(name))
            doc["plan"]["interleaved"] = True
            self.write(name, json.dumps(doc).encode())
        r = self.bench("--compare", base, "--against", new)
        self.assertEqual(r.status, 0, r.err)
        self.assertIn("beyond the drift between two processes", r.out)
        self.assertNotIn("back to back", r.out)
        r = self.bench("--compare", base, "--against", new, "-f", "json")
        doc = json.loads(r.out)
        self.assertAlmostEqual(doc["drift_band"]["input_ratios"]["in/exe.bin"], 1.1)
        loops = doc["drift_band"]["loops"]
        self.assertNotIn("(memcpy) encode", loops)
        self.assertFalse(loops["kolm_lb decode"]["shifted"])
        self.assertGreater(loops["kolm_lb decode"]["p_value"], doc["drift_band"]["loop_alpha"])
        self.assertAlmostEqual(doc["drift_band"]["loop_alpha"], 0.05 / len(loops))
        cell = [row for row in doc["rows"] if row["input"] == "in/exe.bin" and row["row"] == "clrf"][0]
        low, high = cell["figures"]["decode"]["drift_band"]
        self.assertLessEqual(low, 1.0)
        self.assertGreaterEqual(high, 1.1)

    def test_several_runs_pooled_each_median_a_sample(self):
        r = self.bench("--format", "json", *QUICK, "-c", "clrf", "-o", "run.json", self.make_inputs())
        self.assertEqual(r.status, 0, r.err)
        run = json.loads(self.read("run.json"))

        def saved(name, median, runs):
            """The run with every timed figure of this median, its own runs scattered widely."""
            doc = json.loads(json.dumps(run))
            stack = [doc]
            while stack:
                node = stack.pop()
                if isinstance(node, dict):
                    if "median_seconds" in node:
                        node["median_seconds"], node["seconds"] = median, [t * median for t in runs]
                    stack.extend(node.values())
                elif isinstance(node, list):
                    stack.extend(node)
            self.write(name, json.dumps(doc).encode())
            return name

        # Four runs a side whose medians differ by 3 % each time: within a run
        # the times overlap, across the runs they do not.
        wide = [0.5, 1.0, 1.5]
        base = [saved("b%d.json" % k, m, wide) for k, m in enumerate([1.00, 1.01, 0.99, 1.005])]
        new = [saved("n%d.json" % k, m, wide) for k, m in enumerate([1.04, 1.05, 1.03, 1.045])]
        args = [a for b in base for a in ("--compare", b)] + [a for n in new for a in ("--against", n)]
        r = self.bench(*args, "-f", "json")
        self.assertEqual(r.status, 0, r.err)
        doc = json.loads(r.out)
        timed = 1 + 2 + 4
        self.assertEqual((doc["tested"], doc["marked"]), (timed * (len(sample_files()) + 1),) * 2)
        self.assertTrue(doc["base"].startswith("b0.json and 3 more runs, pooled"))
        cell = doc["rows"][0]["figures"]["encode"]
        self.assertAlmostEqual(cell["ratio"], 1.0425 / 1.0025)
        self.assertAlmostEqual(cell["p_value"], 2 / 70)
        # One run against one: its own runs overlap, nothing to mark.
        r = self.bench("--compare", base[0], "--against", new[0])
        self.assertIn("marked: 0", r.out)
        # Runs of other inputs are not pooled; several bases need saved runs.
        doc = json.loads(json.dumps(run))
        doc["inputs"].pop()
        self.write("fewer.json", json.dumps(doc).encode())
        cases = [(["--compare", base[0], "--compare", "fewer.json", "--against", new[0], "--against", new[1]], 1,
                  "fewer.json measured other inputs or coders than b0.json"),
                 (["--compare", base[0], "--compare", base[1], self.path("in")], 2,
                  "several base runs are compared with saved runs"),
                 (["--compare", base[0], "--against", new[0], "--against", new[1]], 2,
                  "give --compare as many times as --against"),
                 (["--compare", base[0], "--compare", base[1], "--compare", base[2], "--against", new[0],
                   "--against", new[1]], 2, "give --compare as many times as --against")]
        self.refused(cases)

    def test_figures_no_bench_measures_are_refused(self):
        r = self.bench("--format", "json", *QUICK, "-c", "clrf", "-o", "run.json", self.make_inputs())
        self.assertEqual(r.status, 0, r.err)
        run = json.loads(self.read("run.json"))
        cases = [(("encode", "median_seconds"), 0), (("encode", "median_seconds"), -1),
                 (("decode", "median_seconds"), 1e308), (("decode", "seconds"), [0.1, -0.1]),
                 (("decode", "seconds"), [0.1, 1e300]), (("size_bytes",), 0), (("size_bytes",), 1e308),
                 (("size_bytes",), 10.5)]
        for keys, value in cases:
            with self.subTest(keys=keys, value=value):
                doc = json.loads(json.dumps(run))
                node = doc["inputs"][3]["coders"][0]
                for k in keys[:-1]:
                    node = node[k]
                node[keys[-1]] = value
                self.write("bad.json", json.dumps(doc).encode())
                for args in (["--compare", "bad.json", "--against", "run.json"],
                             ["--compare", "run.json", "--against", "bad.json"],
                             ["--compare", "bad.json", *QUICK, "-c", "clrf", "-o", "new.json", self.path("in")]):
                    r = self.bench(*args)
                    self.assertEqual(r.status, 1, r.err)
                    self.assertIn("is not a figure a bench measures" if keys[-1] != "size_bytes" or value != 10.5
                                  else "is not a container's size", r.err)
                    self.assertIn(doc["inputs"][3]["input"] + " clrf", r.err)
                    self.assertEqual(r.out, "")
                    self.assertFalse(os.path.exists(self.path("new.json")))

    def test_a_new_run_and_mismatched_inputs(self):
        inputs = self.make_inputs()
        r = self.bench("--format", "json", *QUICK, "-c", "clrf,vorkade", "-o", "base.json", inputs)
        self.assertEqual(r.status, 0, r.err)
        # Another file under a name of the base run, one file gone, one new.
        self.write(os.path.join("in", "text.txt"), b"other text" * 300)
        os.remove(self.path(os.path.join("in", "noise.bin")))
        self.write(os.path.join("in", "new.bin"), b"\x01\x02" * 500)
        r = self.bench(*QUICK, "-c", "clrf,kolm_lb", "--compare", "base.json", "-f", "json", "-o", "new.json", inputs)
        self.assertEqual(r.status, 0, r.err)
        self.assertIn("mismatch: in/text.txt: 3000 bytes, in the base run {} bytes: another file, not compared"
                      .format(len(sample_files()["text.txt"])), r.out)
        self.assertIn("mismatch: in/noise.bin: only in the base run", r.out)
        self.assertIn("mismatch: in/new.bin: not in the base run", r.out)
        self.assertIn("mismatch: in/exe.bin kolm_lb: not in the base run", r.out)
        self.assertIn("mismatch: in/exe.bin vorkade: only in the base run", r.out)
        self.assertIn("total: not compared", r.out)
        compared = {line.split()[0] for line in r.out.splitlines() if line.startswith("in/")}
        self.assertEqual(compared, {"in/empty.bin", "in/exe.bin", "in/one.bin", "in/runs.bin"})
        # Sizes are exact: the same coder on the same file, 1.00 unmarked.
        for row in self.ratio_cells(r.out):
            if row[0] != "-":
                self.assertEqual(row[0], "1.00")
        self.assertEqual(json.loads(self.read("new.json"))["inputs"][0]["input"], "in/empty.bin")

    def test_bad_base(self):
        self.write("not.json", b"{ no")
        self.write("other.json", b'{"inputs": 3}')
        cases = [(["--compare", "missing.json"], 1, "cannot open missing.json"),
                 (["--compare", "not.json"], 1, "not.json is not JSON"),
                 (["--compare", "other.json"], 1, "other.json is not a talvorn_bench result"),
                 (["--against", "other.json"], 2, "--against requires --compare")]
        self.refused(cases)


class ModelWidth(BenchTest):
    def test_forced_width_is_measured_and_named(self):
        inputs = self.make_inputs()
        sizes = {}
        for width in ("128", "256"):
            with self.subTest(width=width):
                r = self.bench("--format", "json", *QUICK, "-c", "trevanok", inputs, env={"TALVORN_MODEL_WIDTH": width})
                if width == "256" and r.status == 1 and "TALVORN_MODEL_WIDTH=256: " in r.err:
                    self.skipTest(r.err.strip())
                self.assertEqual(r.status, 0, r.err)
                doc = json.loads(r.out)
                self.assertEqual(doc["machine"]["model_width"], {"encode": int(width), "decode": int(width)})
                sizes[width] = [(i["input"], i["coders"][0]["size_bytes"]) for i in doc["inputs"]]
                self.assertEqual(sizes[width], sizes["128"])

    def test_unknown_width_is_refused_before_measuring(self):
        r = self.bench(*QUICK, "-o", "out.json", self.make_inputs(), env={"TALVORN_MODEL_WIDTH": "64"})
        self.assertEqual(r.status, 1)
        self.assertIn("TALVORN_MODEL_WIDTH must be 128, 256 or auto", r.err)
        self.assertEqual(r.out, "")
        self.assertFalse(os.path.exists(self.path("out.json")))


class Pinning(BenchTest):
    CPU_SETSIZE = 1024  # the largest set of processors the system call takes

    def refused(self, cpu, cpus=None):
        r = self.bench(*QUICK, "--cpu", str(cpu), self.path("in"), cpus=cpus)
        self.assertEqual(r.status, 1, r.err)
        self.assertIn("cannot run on CPU %d" % cpu, r.err)
        self.assertEqual(r.out, "")

    def test_pinned_run(self):
        allowed = sorted(os.sched_getaffinity(0))
        doc = self.bench_json("-c", "clrf", "--cpu", str(allowed[-1]), self.make_inputs())
        self.assertEqual(doc["machine"]["pinned_cpu"], allowed[-1])

    def test_processor_that_cannot_exist_is_refused(self):
        self.make_inputs()
        configured = os.sysconf("SC_NPROCESSORS_CONF")  # numbered 0 .. configured - 1
        for cpu in (configured, self.CPU_SETSIZE, 4 * self.CPU_SETSIZE):
            with self.subTest(cpu=cpu):
                self.refused(cpu)

    def test_processor_outside_the_own_affinity_is_refused(self):
        # The bench is started on one of the processors this test may use and
        # asked for each of the others (the lowest and the highest), which
        # the system would let it take.
        allowed = sorted(os.sched_getaffinity(0))
        if len(allowed) < 2:
            self.skipTest("this test may run on one processor only; the bench needs another to be refused")
        self.make_inputs()
        for cpu in (allowed[1], allowed[-1]):
            with self.subTest(cpu=cpu):
                self.refused(cpu, cpus={allowed[0]})


class SkippedInputs(BenchTest):
    def test_missing_and_too_large_inputs_are_reported_and_skipped(self):
        self.write("small.txt", b"abracadabra" * 50)
        # A sparse file just past the container's limit costs no disk space.
        with open(self.path("huge.bin"), "wb") as f:
            f.truncate(1 << 31)
        r = self.bench("--format", "csv", *QUICK, "-c", "clrf", "missing.txt", "huge.bin", "small.txt")
        self.assertEqual(r.status, 3, r.err)
        self.assertIn("missing.txt", r.err)
        self.assertIn("huge.bin: too large (2147483648 bytes)", r.err)
        rows = list(csv.DictReader(io.StringIO(r.out)))
        self.assertEqual(sorted({row["input"] for row in rows}), ["small.txt", "total"])

    def test_nothing_left_to_measure(self):
        # Every input skipped, or none given: one status, and an earlier
        # output as it was.
        os.mkdir(self.path("empty"))
        for paths in (["missing.txt"], ["empty"], ["missing.txt", "empty"]):
            with self.subTest(paths=paths):
                self.write("results.json", b"an earlier run")
                r = self.bench(*QUICK, "-o", "results.json", *paths)
                self.assertEqual(r.status, 1)
                self.assertIn("no input to measure", r.err)
                self.assertEqual(r.out, "")
                self.assertEqual(self.read("results.json"), b"an earlier run")


if __name__ == "__main__":
    unittest.main()
