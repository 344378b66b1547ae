// talvorn_bench: all coders side by side on the same inputs, every round
// trip checked, with reference rows that give the numbers a scale.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <new>

#include "IOLIB/io_ramd.h"
#include "MODEL/model_width.h"
#include "bench/bench_coders.h"
#include "bench/compare.h"
#include "bench/entropy.h"
#include "bench/inputs.h"
#include "bench/interval_trace.h"
#include "bench/machine.h"
#include "bench/options.h"
#include "bench/plot_svg.h"
#include "bench/progress.h"
#include "bench/report.h"
#include "bench/report_json.h"
#include "PLATFORM/platform_bench.h"

namespace {

constexpr int EXIT_ERROR = 1;
constexpr int EXIT_SKIPPED = 3;

void warn(progress_line& progress, const std::string& message) {
    progress.clear();
    std::fprintf(stderr, "talvorn_bench: %s\n", message.c_str());
}

// Measures the input that in_stream holds: references first, then the coders.
input_result measure_input(const bench_input& input, const bench_options& o, progress_line& progress,
                           size_t number, size_t count) {
    input_result r;
    r.name = input.name;
    r.length = in_stream.len;
    r.entropy_bits_per_byte = order0_entropy(in_stream.data, in_stream.len);
    r.entropy_bytes = entropy_bytes(r.entropy_bits_per_byte, r.length);
    {
        input_session session(input.name);
        progress.show(number, count, input.name, "intervals");
        const interval_trace trace = record_intervals();
        r.intervals = trace.size();
        r.ideal_bits = ideal_bits(trace);
        const loss_reference reference = loss_reference_of(trace);
        progress.show(number, count, input.name, "memcpy");
        r.copy = session.measure_copy(o.plan);
        progress.show(number, count, input.name, "model alone");
        r.model = measure_model_alone(session, o.plan);
        for (size_t index : o.coders) {
            progress.show(number, count, input.name, coder_names()[index]);
            r.coders.push_back(measure_coder_at(index, session, o.plan, trace, reference));
        }
    }
    // The session has given the streams back: the cold runs use the
    // programs' own buffers.
    cold_files cold(input.name);
    for (size_t k = 0; k < o.coders.size(); ++k) {
        progress.show(number, count, input.name, coder_names()[o.coders[k]] + " cold");
        measure_cold_at(o.coders[k], cold, o.plan, r.coders[k]);
    }
    return r;
}

// Opens FILE for writing, or reports why not.
bool open_output(std::ofstream& file, const std::string& path, const char* what) {
    file.open(path, std::ios::binary);
    if (file) return true;
    std::fprintf(stderr, "talvorn_bench: cannot create the %s file %s\n", what, path.c_str());
    return false;
}

bool finish_output(std::ostream& out, const std::string& path) {
    out.flush();
    if (out) return true;
    std::fprintf(stderr, "talvorn_bench: cannot write %s\n", path.empty() ? "the results" : path.c_str());
    return false;
}

// Writes the comparison of `now` with the base run to standard output.
bool print_comparison(const nlohmann::json& base, const nlohmann::json& now, const std::string& base_path) {
    try {
        write_comparison(std::cout, base, now, base_path);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "talvorn_bench: cannot compare with %s: %s\n", base_path.c_str(), e.what());
        return false;
    }
    return finish_output(std::cout, "");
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

    // The base of a comparison is read, and the files are created, before any
    // measuring, so a bad path costs nothing.
    nlohmann::json base;
    if (!o.compare_path.empty()) {
        try {
            base = read_results(o.compare_path);
            if (!o.against_path.empty()) {
                return print_comparison(base, read_results(o.against_path), o.compare_path) ? 0 : EXIT_ERROR;
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "talvorn_bench: %s\n", e.what());
            return EXIT_ERROR;
        }
    }
    std::ofstream results_file, plot_file;
    if (!o.output_path.empty() && !open_output(results_file, o.output_path, "results")) return EXIT_ERROR;
    if (!o.plot_path.empty() && !open_output(plot_file, o.plot_path, "chart")) return EXIT_ERROR;

    if (o.cpu >= 0) {
        const std::string refused = platform_pin_to_processor(static_cast<unsigned>(o.cpu));
        if (!refused.empty()) {
            std::fprintf(stderr, "talvorn_bench: cannot run on CPU %d: %s\n", o.cpu, refused.c_str());
            return EXIT_ERROR;
        }
    }

    progress_line progress;
    bool skipped = false;
    std::vector<std::string> problems;
    const std::vector<bench_input> inputs = o.paths.empty() ? builtin_inputs() : gather_inputs(o.paths, problems);
    for (const std::string& p : problems) warn(progress, p + ", skipped");
    skipped = !problems.empty();

    bench_results results;
    results.plan = o.plan;
    results.machine = describe_machine();
    results.machine.pinned_cpu = o.cpu;
    try {
        for (size_t i = 0; i < inputs.size(); ++i) {
            progress.show(i + 1, inputs.size(), inputs[i].name, "loading");
            std::string problem;
            try {
                problem = load_input(inputs[i]);
                if (problem.empty()) {
                    results.inputs.push_back(measure_input(inputs[i], o, progress, i + 1, inputs.size()));
                }
            } catch (const std::bad_alloc&) {
                problem = "not enough memory for its buffers";
            }
            if (!problem.empty()) {
                warn(progress, inputs[i].name + ": " + problem + ", skipped");
                skipped = true;
            }
        }
    } catch (const verification_error& e) {
        warn(progress, std::string("error: ") + e.what());
        return EXIT_ERROR;
    }
    progress.clear();
    if (results.inputs.empty()) {
        std::fprintf(stderr, "talvorn_bench: no input to measure\n");
        return skipped ? EXIT_SKIPPED : EXIT_ERROR;
    }
    results.total = total_of(results.inputs);

    // A comparison takes standard output; the results then go only to -o.
    const bool comparing = !o.compare_path.empty();
    std::ostream& out = o.output_path.empty() ? std::cout : results_file;
    if (!comparing || !o.output_path.empty()) {
        write_report(out, o.format, results, o.columns);
        if (!finish_output(out, o.output_path)) return EXIT_ERROR;
    }
    if (comparing && !print_comparison(base, results_json(results), o.compare_path)) return EXIT_ERROR;
    if (!o.plot_path.empty()) {
        write_plot(plot_file, results);
        if (!finish_output(plot_file, o.plot_path)) return EXIT_ERROR;
    }
    return skipped ? EXIT_SKIPPED : 0;
}
