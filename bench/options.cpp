/*
 * Turns the command line into a bench_options, with CLI11 doing the parsing and the help. Most
 * options write straight into the struct's fields; the coder list, the column list and the format
 * are caught as text in locals and translated once parsing has succeeded. The translators, and the
 * rules on how often --compare and --against may be given, throw CLI::ValidationError, so their
 * messages leave by the same catch as CLI11's own. The caller must look at the returned run before
 * it uses the options.
 */
#include "bench/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <map>

#include "bench/bench_coders.h"
#include "talvorn_version.h"

namespace {

std::string joined(const std::vector<std::string>& names) {
    std::string s;
    for (const std::string& n : names) s += (s.empty() ? "" : ", ") + n;
    return s;
}

// Empty items are kept: "a,,b" gives three items and "a," gives two. The callers look each item up
// as it stands, spaces included, so "a, b" asks for a name that starts with a space.
std::vector<std::string> split_at_commas(const std::string& list) {
    std::vector<std::string> items;
    size_t start = 0;
    for (size_t comma; (comma = list.find(',', start)) != std::string::npos; start = comma + 1) {
        items.push_back(list.substr(start, comma - start));
    }
    items.push_back(list.substr(start));
    return items;
}

// "all", or names of coder_names() separated by commas; each coder once.
std::vector<size_t> coder_indices(const std::string& list) {
    const std::vector<std::string>& names = coder_names();
    std::vector<size_t> indices;
    for (const std::string& item : split_at_commas(list)) {
        if (item == "all") {
            for (size_t i = 0; i < names.size(); ++i) indices.push_back(i);
            continue;
        }
        auto it = std::find(names.begin(), names.end(), item);
        if (it == names.end()) {
            throw CLI::ValidationError("--coders", "unknown coder '" + item + "' (coders: " + joined(names) + ")");
        }
        indices.push_back(static_cast<size_t>(it - names.begin()));
    }
    // Drops repeats but keeps the place of the first mention, which becomes the order of o.coders.
    // With three names x, y and z, "z,all" collects 2, 0, 1, 2 and leaves 2, 0, 1, so a coder can
    // be moved to the front.
    std::vector<size_t> once;
    for (size_t i : indices) {
        if (std::find(once.begin(), once.end(), i) == once.end()) once.push_back(i);
    }
    return once;
}

// Names of column_set_names(), separated by commas, or "all"; kept in the
// sets' own order.
std::vector<column_set> column_sets(const std::string& list) {
    const auto& names = column_set_names();
    std::vector<bool> wanted(names.size(), false);
    for (const std::string& item : split_at_commas(list)) {
        auto it = std::find_if(names.begin(), names.end(), [&](const char* n) { return item == n; });
        // Tested before the lookup's result, since "all" need not be among the names and would
        // then be refused as unknown. The loop goes on after it, so a wrong name later in the list
        // is still reported.
        if (item == "all") {
            wanted.assign(names.size(), true);
        } else if (it == names.end()) {
            throw CLI::ValidationError("--columns", "unknown column set '" + item +
                                                        "' (sets: all, " + joined({names.begin(), names.end()}) + ")");
        } else {
            wanted[static_cast<size_t>(it - names.begin())] = true;
        }
    }
    std::vector<column_set> sets;
    for (size_t i = 0; i < names.size(); ++i) {
        // The cast takes the position in column_set_names() for the enumerator's value, so the
        // names must stand in the order of column_set and its values must count up from 0 without
        // gaps.
        if (wanted[i]) sets.push_back(static_cast<column_set>(i));
    }
    return sets;
}

}  // namespace

// The defaults shown in the help are the values o holds on entry, as capture_default_str reads
// them while the options are registered. When run comes back false, o may be partly filled.
parse_result parse_options(int argc, char** argv, bench_options& o) {
    CLI::App app("Measures all coders of TALVORN side by side on the same inputs: compressed size,\n"
                 "ratio, bits per byte, encode and decode speed, with every round trip checked.\n"
                 "Without paths it runs on a built-in set of generated inputs.",
                 "talvorn_bench");
    app.set_version_flag("--version", "talvorn_bench " TALVORN_VERSION);
    app.footer("Exit status: 0 done; 1 a round trip failed, an error stopped the run or nothing was measured;\n"
               "2 a bad command line, or an output that is one of the inputs; 3 done, but some inputs were\n"
               "skipped (each reported on standard error).\n");

    std::string coder_list = "all";
    app.add_option("paths", o.paths, "Files, and directories to walk (default: the built-in inputs)")
        ->type_name("PATH");
    app.add_option("-c,--coders", coder_list, "Coders to measure, separated by commas: all, " + joined(coder_names()))
        ->type_name("LIST")
        ->capture_default_str();
    auto* iterations = app.add_option("-i,--iterations", o.plan.iterations, "Timed runs per measurement")
                           ->check(CLI::Range(1u, 1000000u))
                           ->type_name("N")
                           ->capture_default_str();
    app.add_option("-w,--warmup", o.plan.warmup, "Untimed runs before them")
        ->check(CLI::Range(0u, 1000000u))
        ->type_name("N")
        ->capture_default_str();
    // The range lets in only values above 0, and min_seconds above 0 is what marks a run limited
    // by time instead of by count. o.plan.iterations keeps its default meanwhile.
    app.add_option("--min-time", o.plan.min_seconds,
                   "Instead of a fixed count: timed runs until encode and decode each took SECONDS")
        ->check(CLI::Range(0.001, 3600.0))
        ->type_name("SECONDS")
        ->excludes(iterations);
    app.add_flag("--no-verify", [&o](int64_t) { o.plan.verify = false; },
                 "Do not compare decoded runs with the input");
    app.add_flag("--interleave", o.plan.interleave,
                 "Take the timed runs in rounds across the whole run, one of every coder (and memcpy, the model) "
                 "on every input a round, instead of each coder's back to back");
    // Serves twice: its keys are the words --format accepts, and after parsing it turns the
    // accepted word into the enumerator. The help text lists the names by hand and must be kept in
    // step.
    const std::map<std::string, output_format> formats{{"table", output_format::table},
                                                       {"markdown", output_format::markdown},
                                                       {"csv", output_format::csv},
                                                       {"json", output_format::json}};
    std::string format_name = "table";
    app.add_option("-f,--format", format_name, "Output format: table, markdown, csv, json")
        ->check(CLI::IsMember(formats))
        ->type_name("FORMAT")
        ->capture_default_str();
    app.add_option("-o,--output", o.output_path, "Write the results to FILE instead of standard output")
        ->type_name("FILE");
    app.add_option("--save-json", o.json_path,
                   "Also write the whole result, every run's times included, as JSON to FILE, whatever --format is")
        ->type_name("FILE");
    app.add_option("--plot", o.plot_path, "Draw an SVG chart into FILE: per input and the total, each coder's cycles per byte (the model's share and its own) and its loss over the ideal")->type_name("FILE");

    // As the text starts as "all", o.columns is replaced on every successful parse, also without
    // --columns; the struct's own default list does not outlive it.
    std::string column_list = "all";
    app.add_option("--columns", column_list,
                   "Column sets of the table and markdown, separated by commas: all, size, loss, speed, cycles, "
                   "alone, cold, memory (csv and json carry all)")
        ->type_name("LIST")
        ->capture_default_str();
    app.add_option("--cpu", o.cpu, "Pin the bench to processor N (the number the system gives it)")
        ->check(CLI::Range(0, 65535))
        ->type_name("N");

    // allow_extra_args(false) makes each --compare take one file. A vector option would otherwise
    // go on taking the words after it, and in "--compare base.json data.bin" the input data.bin
    // would become a second base run instead of a path.
    auto* compare = app.add_option("--compare", o.compare_paths,
                                   "Print each figure as a ratio to those of an earlier run's JSON (same inputs "
                                   "and coders), marking a change that a rank test on both runs' times finds "
                                   "significant, that is at least --min-effect and, one run a side, beyond the "
                                   "drift the comparison shows between processes or in a loop that moved on "
                                   "every input; given again, the runs are "
                                   "pooled, each run's median one sample")
                        ->type_name("BASE.json")
                        ->allow_extra_args(false);
    app.add_option("--against", o.against_paths,
                   "With --compare: the new figures from this earlier run's JSON instead of measuring; given "
                   "again, pooled as --compare's")
        ->type_name("FILE.json")
        ->allow_extra_args(false)
        ->needs(compare);
    app.add_option("--min-effect", o.rule.min_effect_percent,
                   "With --compare: the smallest change in percent that is marked")
        ->check(CLI::Range(0.0, 1000.0))
        ->type_name("PERCENT")
        ->capture_default_str()
        ->needs(compare);
    app.add_option("--alpha", o.rule.alpha, "With --compare: the test's error rate, two-sided")
        ->check(CLI::Range(1e-9, 0.5))
        ->type_name("P")
        ->capture_default_str()
        ->needs(compare);
    app.add_flag("--show-p", o.show_p, "With --compare: each timed cell's p-value beside it")->needs(compare);

    try {
        app.parse(argc, argv);
        o.columns = column_sets(column_list);
        o.coders = coder_indices(coder_list);
        // The lookup cannot fail: IsMember has refused every other word and the default is a key.
        // A failure would throw std::out_of_range, which the catch below does not take.
        o.format = formats.at(format_name);
        if (o.compare_paths.size() > 1 && o.against_paths.empty()) {
            throw CLI::ValidationError("--compare", "several base runs are compared with saved runs (--against), "
                                                    "not with one measured now");
        }
        // --against needs --compare, so both counts are at least 1 here. One and one pass, as do
        // two and two; one base run with two new ones makes 3, unequal, and is refused.
        if (o.compare_paths.size() + o.against_paths.size() > 2 && !o.against_paths.empty() &&
            o.compare_paths.size() != o.against_paths.size()) {
            throw CLI::ValidationError("--against", "pooled runs are taken a run of each build in turn: give "
                                                    "--compare as many times as --against");
        }
    } catch (const CLI::ParseError& e) {
        // Help and version arrive as ParseErrors too, with code 0, and end the program as a
        // success. CLI11's various error codes are folded into EXIT_USAGE, so that 1 and 3 keep
        // the meanings the footer gives them.
        int code = app.exit(e);
        return {false, code == 0 ? 0 : EXIT_USAGE};
    }
    return {true, 0};
}
