// The command line of talvorn_bench.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "bench/change_test.h"
#include "bench/records.h"
#include "bench/report.h"

struct bench_options {
    std::vector<std::string> paths;  // empty: the built-in inputs
    std::vector<size_t> coders;      // indices into coder_names(), in the order given
    run_plan plan;
    output_format format = output_format::table;
    std::string output_path;  // empty: standard output
    std::string plot_path;    // empty: no chart
    std::string json_path;    // the whole result in JSON besides, whatever the format; empty: none
    // The column sets of the table and markdown, in the order of column_set.
    std::vector<column_set> columns{column_set::size, column_set::loss, column_set::speed, column_set::cycles,
                                    column_set::alone, column_set::memory};
    int cpu = -1;  // the processor to pin the bench to; -1: none
    // The base runs' JSON to compare with (none: no comparison); several are
    // pooled, each run's median a sample (compare.h).
    std::vector<std::string> compare_paths;
    // Saved runs to compare instead of measuring; none: measure.
    std::vector<std::string> against_paths;
    change_rule rule;          // what --compare marks
    bool show_p = false;       // the comparison's table shows each p-value
};

// Exit status of a command-line error.
constexpr int EXIT_USAGE = 2;

struct parse_result {
    bool run;       // false: help, version or an error was printed
    int exit_code;  // the status to end with when not run
};

parse_result parse_options(int argc, char** argv, bench_options& options);
