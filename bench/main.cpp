// talvorn_bench: all coders side by side on the same inputs, every round
// trip checked, with reference rows that give the numbers a scale.
#include <cstdio>
#include <fmt/format.h>
#include <iostream>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "MODEL/model_width.h"
#include "bench/coder_memory.h"
#include "bench/compare.h"
#include "bench/inputs.h"
#include "bench/machine.h"
#include "bench/measure_inputs.h"
#include "bench/options.h"
#include "bench/plot_svg.h"
#include "bench/progress.h"
#include "bench/report.h"
#include "bench/report_json.h"
#include "output/output_file.h"
#include "PLATFORM/platform.h"
#include "PLATFORM/platform_bench.h"

namespace {

// 1 means the run failed; 3 means that a path or an input was left out, even if the others were
// measured and reported.
constexpr int EXIT_ERROR = 1;
constexpr int EXIT_SKIPPED = 3;

void warn(progress_line& progress, const std::string& message) {
    // The progress line is cleared first so that the message does not land in the middle of it.
    progress.clear();
    std::fprintf(stderr, "talvorn_bench: %s\n", message.c_str());
}

// An output file named by -o or --plot: created (not emptied) before
// anything is measured, so that a bad path costs nothing, and written beside
// and renamed onto its destination at the end, so that a failed run leaves an
// earlier file as it was (output/output_file.h).
struct bench_output {
    std::string path;  // empty: none
    output_file file;
    std::string bytes;

    bool create(const char* what) {
        if (path.empty() || file.create(path.c_str())) return true;
        std::fprintf(stderr, "talvorn_bench: cannot create the %s file %s\n", what, path.c_str());
        return false;
    }
    bool write(std::string text) {
        bytes = std::move(text);
        if (file.prepare(bytes.data(), bytes.size()) && file.commit()) return true;
        std::fprintf(stderr, "talvorn_bench: cannot write %s\n", path.c_str());
        return false;
    }
};

bool finish_output(std::ostream& out) {
    out.flush();
    if (out) return true;
    std::fprintf(stderr, "talvorn_bench: cannot write the results\n");
    return false;
}

// The name of the base in the comparison: its file, or the first of them.
std::string base_name(const bench_options& o) {
    const std::string& first = o.compare_paths.front();
    if (o.compare_paths.size() == 1) return first;
    return fmt::format("{} and {} more runs, pooled", first, o.compare_paths.size() - 1);
}

// The comparison of `now` with the base run; empty, with the reason told,
// where the documents cannot be compared.
std::optional<comparison> compared(const nlohmann::json& base, const nlohmann::json& now, const bench_options& o) {
    try {
        return compare_runs(base, now, base_name(o), o.rule);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "talvorn_bench: cannot compare with %s: %s\n", base_name(o).c_str(), e.what());
        return std::nullopt;
    }
}

// The runs of one side of a comparison: the one document, or several
// pooled when either side has more than one.
nlohmann::json side_of(const std::vector<std::string>& paths, bool pool) {
    std::vector<nlohmann::json> runs;
    for (const std::string& p : paths) runs.push_back(read_results(p));
    return pool ? pooled_runs(runs, paths) : runs.front();
}

// Writes the comparison to standard output: the table, or, comparing two
// saved runs in that format, JSON (a run measured carries it in its own).
bool print_comparison(const comparison& c, const bench_options& o) {
    if (o.format == output_format::json && !o.against_paths.empty()) {
        std::cout << comparison_json(c).dump(2) << '\n';
    } else {
        write_comparison(std::cout, c, o.show_p);
    }
    return finish_output(std::cout);
}

// The output, if any, that is also an input (through links, or under a
// directory walked), in the message that refuses it; "" where none is.
std::string output_among_inputs(const bench_options& o, const std::vector<bench_input>& inputs) {
    for (const std::string* out : {&o.output_path, &o.plot_path, &o.json_path}) {
        if (out->empty()) continue;
        for (const bench_input& in : inputs) {
            if (!in.path.empty() && platform_same_destination(out->c_str(), in.path.c_str())) {
                return "the output file " + *out + " is the input " + in.name + "; nothing measured";
            }
        }
    }
    const std::vector<std::pair<const char*, const std::string*>> named = {
        {"-o", &o.output_path}, {"--plot", &o.plot_path}, {"--save-json", &o.json_path}};
    for (size_t a = 0; a < named.size(); ++a) {
        for (size_t b = a + 1; b < named.size(); ++b) {
            const std::string& first = *named[a].second;
            const std::string& second = *named[b].second;
            if (!first.empty() && !second.empty() && platform_same_destination(first.c_str(), second.c_str())) {
                return std::string(named[a].first) + " and " + named[b].first + " name one file, " + first +
                       "; nothing measured";
            }
        }
    }
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    bench_options o;
    const parse_result parsed = parse_options(argc, argv, o);
    if (!parsed.run) return parsed.exit_code;
    if (const char* refused = model_widths().refused) {
        std::fprintf(stderr, "talvorn_bench: %s\n", refused);
        return EXIT_ERROR;
    }

    // The base of a comparison is read and checked, the inputs listed and the
    // files created before any measuring, so a bad path costs nothing.
    nlohmann::json base;
    if (!o.compare_paths.empty()) {
        try {
            const bool pool = o.compare_paths.size() > 1 || o.against_paths.size() > 1;
            base = side_of(o.compare_paths, pool);
            if (!o.against_paths.empty()) {
                const std::optional<comparison> c = compared(base, side_of(o.against_paths, pool), o);
                return c && print_comparison(*c, o) ? 0 : EXIT_ERROR;
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "talvorn_bench: %s\n", e.what());
            return EXIT_ERROR;
        }
        if (!compared(base, base, o)) return EXIT_ERROR;
    }
    progress_line progress;
    std::vector<std::string> problems;
    const std::vector<bench_input> inputs = o.paths.empty() ? builtin_inputs() : gather_inputs(o.paths, problems);
    if (const std::string refused = output_among_inputs(o, inputs); !refused.empty()) {
        std::fprintf(stderr, "talvorn_bench: %s\n", refused.c_str());
        return EXIT_USAGE;
    }
    bench_output results_file{o.output_path, {}, {}}, plot_file{o.plot_path, {}, {}}, json_file{o.json_path, {}, {}};
    if (!results_file.create("results") || !plot_file.create("chart") || !json_file.create("JSON")) return EXIT_ERROR;

    if (o.cpu >= 0) {
        const std::string refused = platform_pin_to_processor(static_cast<unsigned>(o.cpu));
        if (!refused.empty()) {
            std::fprintf(stderr, "talvorn_bench: cannot run on CPU %d: %s\n", o.cpu, refused.c_str());
            return EXIT_ERROR;
        }
    }

    for (const std::string& p : problems) warn(progress, p + ", skipped");
    bool skipped = !problems.empty();

    bench_results results;
    results.plan = o.plan;
    results.rounds_across_inputs = rounds_across_inputs(inputs, o.plan);
    results.machine = describe_machine(o.cpu);
    results.model_bytes = {MODEL_ENCODE_BYTES, MODEL_DECODE_BYTES};
    try {
        const auto shown = [&](const measurement_turns& m) {
            progress.show(m.input_number, inputs.size(), m.input, m.step);
        };
        const auto warned = [&](const std::string& message) { warn(progress, message); };
        skipped = measure_inputs(inputs, o, shown, warned, results.inputs) || skipped;
    } catch (const verification_error& e) {
        warn(progress, std::string("error: ") + e.what());
        return EXIT_ERROR;
    }
    progress.clear();
    if (results.inputs.empty()) {
        std::fprintf(stderr, "talvorn_bench: no input to measure\n");
        return EXIT_ERROR;
    }
    results.total = total_of(results.inputs);
    finish_machine(results.machine);

    // A comparison takes standard output; the results then go only to -o.
    const bool comparing = !o.compare_paths.empty();
    nlohmann::json doc = results_json(results);
    std::optional<comparison> c;
    if (comparing) {
        c = compared(base, doc, o);
        if (!c) return EXIT_ERROR;
        doc["comparison"] = comparison_json(*c);
    }
    if (!o.output_path.empty() || !comparing) {
        std::ostringstream report;
        if (o.format == output_format::json) {
            report << doc.dump(2) << '\n';
        } else {
            write_report(report, o.format, results, o.columns);
        }
        if (o.output_path.empty()) {
            std::cout << report.str();
            if (!finish_output(std::cout)) return EXIT_ERROR;
        } else if (!results_file.write(report.str())) {
            return EXIT_ERROR;
        }
    }
    if (!o.json_path.empty() && !json_file.write(doc.dump(2) + '\n')) return EXIT_ERROR;
    if (comparing && !print_comparison(*c, o)) return EXIT_ERROR;
    if (!o.plot_path.empty()) {
        std::ostringstream chart;
        write_plot(chart, results);
        if (!plot_file.write(chart.str())) return EXIT_ERROR;
    }
    return skipped ? EXIT_SKIPPED : 0;
}
