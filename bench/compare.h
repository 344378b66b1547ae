// Two runs side by side: each figure of the new run over the base run's,
// matched by input and coder, each timed figure tested on the two runs'
// kept times (bench/change_test.h) and marked only when the change is both
// significant and at least the minimal effect and, with one run a side,
// beyond the drift the comparison measures on itself. Both runs are JSON
// documents as the bench writes them; one of an older bench, without its
// runs' times, is compared but not tested.
#pragma once

#include <array>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "bench/change_test.h"

constexpr size_t COMPARED_FIGURES = 5;  // size, encode, decode, alone encode, alone decode

struct compared_cell {
    std::optional<double> ratio;      // new / base of the medians (sizes: exact); empty where either is missing
    std::optional<change_test> test;  // empty for a size, or where the runs cannot be tested
    std::optional<drift_band> band;   // one run a side: the drift it was held to
    std::vector<double> base_runs, now_runs;  // the times tested
    bool marked = false;
    bool by_loop = false;  // marked within its band, its loop being shifted
};

struct compared_row {
    std::string input, name;
    std::array<compared_cell, COMPARED_FIGURES> cells;
    bool total = false;  // the total's row: the inputs' sum, left out of the loops' test
};

// The drift of one run a side (bench/change_test.h): the common ratio of
// all tested times, each input's, the spread per kind of row (the copies,
// microseconds on small inputs and the most scattered; the model alone;
// the coders), and each loop's shift across the inputs, by the loop's name
// ("clrf decode", "clrf alone_encode", "(model) encode"; memcpy is none).
constexpr size_t ROW_KINDS = 3;
struct drift_estimate {
    double common_ratio = 1;
    std::map<std::string, double> input_ratios;
    std::array<double, ROW_KINDS> spreads{};  // (memcpy), (model), the coders
    std::map<std::string, loop_shift> loops;
    double loop_alpha = 0;  // each loop's: alpha over the number of loops tested
    size_t loop_inputs = 0;  // the most inputs a loop was tested on
};

struct comparison {
    std::string base_name;
    change_rule rule;
    std::vector<compared_row> rows;
    std::vector<std::string> mismatches;  // inputs and coders that only one run has
    std::vector<std::string> notes;       // what limits the comparison
    size_t tested = 0;      // timed cells tested
    size_t untestable = 0;  // timed cells with a ratio but without enough kept runs
    size_t marked = 0;      // cells marked, sizes included
    bool pooled = false;                  // both sides pooled runs (pooled_runs)
    std::optional<drift_estimate> drift;  // one run a side, where a time was tested
};

// Throws std::runtime_error when a document is not a bench result, or holds
// a figure no bench can have measured (a time or size of 0, below 0, not
// finite or beyond any run).
comparison compare_runs(const nlohmann::json& base, const nlohmann::json& now, const std::string& base_name,
                        const change_rule& rule);

// The table; with `show_p`, each timed cell's p-value beside it.
void write_comparison(std::ostream& out, const comparison& c, bool show_p);
// Every cell with its p-value and interval.
nlohmann::json comparison_json(const comparison& c);

// Several runs of one build as one document, for a test across runs: each
// timed figure's runs are the runs' medians, one a document, and its median
// is theirs; everything else is the first run's, and `pooled_runs` says how
// many there were. Throws std::runtime_error where the runs measured other
// inputs or coders.
nlohmann::json pooled_runs(const std::vector<nlohmann::json>& runs, const std::vector<std::string>& names);

// Reads a results document; throws std::runtime_error saying why it cannot.
nlohmann::json read_results(const std::string& path);
