/*
 * Matches two bench results in JSON input by input and coder by coder, turns every figure both
 * hold into a ratio new / base, and decides which ratios to mark. Documents come from
 * read_results, or from pooled_runs, which reduces several runs to one sample a run. compare_runs
 * has a comparer fill the rows of a comparison, marking sizes on the way, and then mark_times
 * marks the times, which has to wait until all rows are in because the drift is estimated from all
 * tested cells together. write_comparison and comparison_json only read the finished comparison.
 */
#include "bench/compare.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <fmt/ostream.h>
#include <fstream>
#include <stdexcept>

#include "bench/timing_stats.h"

namespace {

using nlohmann::json;

// Beyond these no bench run can have come: a span of over 100 days, a size
// of over a petabyte (the total of many inputs included).
constexpr double MAX_SECONDS = 1e7;
// Whole numbers up to this limit are exact in a double, and the quotient of two different ones
// still differs from 1, so the exact test of a size's ratio in add holds over the whole range.
constexpr double MAX_BYTES = 1e15;

// One figure of a run: the median and, where the run kept them, its runs.
struct figure {
    double value;
    // Empty for a size, and for a time whose document kept no runs; such a time still gets a ratio
    // but cannot be tested.
    std::vector<double> runs;
};

// The position in this array is the figure's index everywhere: coder_figures, the rows
// comparer::input builds and KEYS must keep the same order. Index 0 has to stay the size, since
// the loops over times start at 1.
const std::array<const char*, COMPARED_FIGURES> TITLES = {"size", "encode", "decode", "alone enc", "alone dec"};
const std::array<const char*, COMPARED_FIGURES> KEYS = {"size", "encode", "decode", "alone_encode", "alone_decode"};

// parent[key], or null where the document has no such member.
const json& member(const json& parent, const char* key) {
    // A null that outlives the call, so that the result can be returned by reference and lookups
    // can be nested: member(member(doc, "plan"), "interleaved") is null when either level is
    // absent. The contains test is needed because operator[] on a const json must not be given a
    // missing key.
    static const json none;
    return parent.is_object() && parent.contains(key) ? parent[key] : none;
}

// Where a figure stands, for the messages: "in/a.txt clrf encode".
struct place {
    // A reference, so the document's name must outlive the place.
    const std::string& document;
    std::string what;
};

// Reads a number the caller has already found to be one. The condition is written as a negated "in
// range" so that a NaN fails it too. What passes is above 0, which the later division by the
// base's value and the logarithm of the ratio depend on.
double measured(const json& v, double limit, const place& where, const char* key) {
    const double x = v.get<double>();
    if (!(x > 0 && x <= limit)) {
        throw std::runtime_error(fmt::format("{}: {}: {} {} is not a figure a bench measures", where.document,
                                             where.what, key, v.dump()));
    }
    return x;
}

// A missing span or median gives an empty figure, which leaves the cell without a ratio; a median
// or run that is present but out of range throws instead, so a damaged document is not quietly
// compared.
std::optional<figure> span_figure(const json& parent, const char* key, const place& where) {
    const json& span = member(parent, key);
    if (!member(span, "median_seconds").is_number()) return std::nullopt;
    const place here{where.document, where.what + " " + key};
    figure f{measured(span["median_seconds"], MAX_SECONDS, here, "median_seconds"), {}};
    const json& runs = member(span, "seconds");
    if (runs.is_array()) {
        for (const json& r : runs) {
            // Checked here because get<double> on another type would throw the library's own
            // error, without the document and the figure in its message.
            if (!r.is_number()) throw std::runtime_error(where.document + ": " + here.what + ": a run that is no number");
            f.runs.push_back(measured(r, MAX_SECONDS, here, "seconds"));
        }
    }
    return f;
}

std::optional<figure> size_figure(const json& coder, const place& where) {
    const json& size = member(coder, "size_bytes");
    if (!size.is_number()) return std::nullopt;
    const double bytes = measured(size, MAX_BYTES, {where.document, where.what + " size"}, "size_bytes");
    // A size must be whole: 1234.5 differs from its floor 1234 and is refused.
    if (bytes < 4 || bytes != std::floor(bytes)) {
        throw std::runtime_error(fmt::format("{}: {} size: size_bytes {} is not a container's size",
                                             where.document, where.what, size.dump()));
    }
    return figure{bytes, {}};
}

using row_figures = std::array<std::optional<figure>, COMPARED_FIGURES>;

// In the order of KEYS. A document without "alone" yields null there, and both alone figures come
// out empty.
row_figures coder_figures(const json& c, const place& where) {
    const json& alone = member(c, "alone");
    const place alone_place{where.document, where.what + " alone"};
    return {size_figure(c, where), span_figure(c, "encode", where), span_figure(c, "decode", where),
            span_figure(alone, "encode", alone_place), span_figure(alone, "decode", alone_place)};
}

// The first element whose key equals the value, or null. The pointer leads into the list, so it
// holds only while that document lives unchanged; with duplicate names the later ones are not
// reached.
const json* find_by(const json& list, const char* key, const std::string& value) {
    if (!list.is_array()) return nullptr;
    for (const json& e : list) {
        if (e.is_object() && e.contains(key) && e[key] == value) return &e;
    }
    return nullptr;
}

// Adds rows, mismatches and counts to a comparison it does not own. Both the comparison and the
// base's name are held by reference and must outlive it. Times get their ratio and test here but
// stay unmarked; mark_times decides on them.
class comparer {
public:
    comparer(comparison& c, const std::string& base_name) : c_(c), base_name_(base_name) {}

    // `total`: the total's figures, the inputs' summed.
    void input(const json& base, const json& now, bool total = false) {
        // Kept as a member so that add can stamp it on each row of this input; drift_of later
        // leaves rows so stamped out of the loops' residuals.
        total_ = total;
        const std::string input = now["input"].get<std::string>();
        const place b{base_name_, input}, n{"the new run", input};
        // A copy has one time and no direction; it stands in the encode column, and the other
        // cells of the row stay empty.
        add(input, "(memcpy)", {std::nullopt, span_figure(base, "memcpy", b)},
            {std::nullopt, span_figure(now, "memcpy", n)});
        const json& base_model = member(base, "model");
        const json& model = member(now, "model");
        const place bm{base_name_, input + " model"}, nm{"the new run", input + " model"};
        add(input, "(model)", {std::nullopt, span_figure(base_model, "encode", bm), span_figure(base_model, "decode", bm)},
            {std::nullopt, span_figure(model, "encode", nm), span_figure(model, "decode", nm)});
        for (const json& coder : now["coders"]) {
            const std::string name = coder["coder"].get<std::string>();
            // Coders are paired by name, so the two runs may list them in different orders. One
            // without a partner becomes a mismatch and gets no row.
            const json* other = find_by(base["coders"], "coder", name);
            if (other == nullptr) {
                c_.mismatches.push_back(fmt::format("{} {}: not in the base run", input, name));
                continue;
            }
            add(input, name, coder_figures(*other, {base_name_, input + " " + name}),
                coder_figures(coder, {"the new run", input + " " + name}));
        }
        // The loop above cannot see coders that only the base has, hence a second pass the other
        // way.
        for (const json& coder : base["coders"]) {
            const std::string name = coder["coder"].get<std::string>();
            if (find_by(now["coders"], "coder", name) == nullptr) {
                c_.mismatches.push_back(fmt::format("{} {}: only in the base run", input, name));
            }
        }
    }

    bool kept_runs_missing = false;

private:
    void add(const std::string& input, const std::string& name, const row_figures& base, const row_figures& now) {
        compared_row row{input, name, {}, total_};
        for (size_t f = 0; f < COMPARED_FIGURES; ++f) {
            compared_cell& cell = row.cells[f];
            // The cell keeps its place in the row without a ratio: the table shows "-" for it and
            // the JSON leaves it out.
            if (!base[f] || !now[f]) continue;
            cell.ratio = now[f]->value / base[f]->value;
            if (f == 0) {  // a size is exact: any change is one
                cell.marked = *cell.ratio != 1;
            } else {
                // Remembered across all rows, so that compare_runs can explain it in one note
                // rather than at every cell.
                if (base[f]->runs.empty() || now[f]->runs.empty()) kept_runs_missing = true;
                cell.test = test_change(base[f]->runs, now[f]->runs, c_.rule);
                if (cell.test) {
                    // The samples are kept for marked_by_loop, which tests them again with the
                    // base's times scaled. That is possible only after all rows are in, when the
                    // figures built here are gone.
                    cell.base_runs = base[f]->runs;
                    cell.now_runs = now[f]->runs;
                    ++c_.tested;
                } else {
                    ++c_.untestable;
                }
            }
            // Counts sizes only, as a time's mark is still unset at this point; mark_times adds
            // the times, so nothing is counted twice.
            if (cell.marked) ++c_.marked;
        }
        c_.rows.push_back(row);
    }

    comparison& c_;
    const std::string& base_name_;
    bool total_ = false;
};

// Indexed by kind_of, as are the spreads of the drift estimate.
const std::array<const char*, ROW_KINDS> KIND_NAMES = {"(memcpy)", "(model)", "coders"};

size_t kind_of(const compared_row& r) {
    if (r.name == "(memcpy)") return 0;
    return r.name == "(model)" ? 1 : 2;
}

// The loop a timed cell belongs to: its row's coder (or the model) and the
// figure. memcpy is none: its speed follows where one process's memory
// lies (measured: a whole run's copies 2 to 3 % off the next's, more often
// than any loop's), and no change of a coder's code moves it.
std::string loop_of(const compared_row& r, size_t f) { return r.name + " " + KEYS[f]; }

// The common ratios of the tested times, each kind's spread and each
// loop's shift (the copies and the total left out).
drift_estimate drift_of(const comparison& c, double alpha) {
    // The caller ensures at least one tested cell, so this is not empty when its median is taken.
    // Copies and the total do count here, in the common ratio, the inputs' ratios and the spreads;
    // they are left out of the residuals below.
    std::vector<double> all;
    std::map<std::string, std::vector<double>> by_input;
    std::array<std::vector<double>, ROW_KINDS> by_kind;
    for (const compared_row& r : c.rows) {
        for (size_t f = 1; f < COMPARED_FIGURES; ++f) {
            if (!r.cells[f].test) continue;
            all.push_back(*r.cells[f].ratio);
            by_input[r.input].push_back(*r.cells[f].ratio);
            by_kind[kind_of(r)].push_back(*r.cells[f].ratio);
        }
    }
    drift_estimate d;
    d.common_ratio = median(all);
    // Every input with a tested cell gets an entry, which is what lets the later at() calls for
    // tested cells succeed.
    for (const auto& [input, ratios] : by_input) d.input_ratios[input] = median(ratios);
    for (size_t k = 0; k < ROW_KINDS; ++k) d.spreads[k] = drift_spread(by_kind[k], d.common_ratio);
    std::map<std::string, std::vector<double>> residuals;
    for (const compared_row& r : c.rows) {
        for (size_t f = 1; f < COMPARED_FIGURES; ++f) {
            if (!r.cells[f].test || r.total || kind_of(r) == 0) continue;
            // With a ratio of 1.05 on an input whose common ratio is 1.03, the residual is
            // log(1.05 / 1.03), about 0.019: what the loop moved beyond its input. Logs make a
            // slowdown and the equal speedup lie symmetrically about 0.
            residuals[loop_of(r, f)].push_back(std::log(*r.cells[f].ratio / d.input_ratios.at(r.input)));
        }
    }
    // With alpha 0.05 and 30 loops each is tested at about 0.0017. Without residuals, as when only
    // copies were tested, alpha stands and the division by zero is avoided.
    d.loop_alpha = residuals.empty() ? alpha : alpha / static_cast<double>(residuals.size());
    for (const auto& [loop, logs] : residuals) {
        d.loops[loop] = test_loop_shift(logs, d.loop_alpha);
        // The largest number of inputs behind one loop; loops with untestable cells have fewer.
        // write_loops uses it to tell whether a shift could be found at all.
        d.loop_inputs = std::max(d.loop_inputs, logs.size());
    }
    return d;
}

// A cell within its band whose loop moved (bench/change_test.h): its runs
// tested against the base's times its input's common ratio.
bool marked_by_loop(const compared_cell& cell, const std::string& loop, const std::string& input, const comparison& c) {
    // Copies have no loop here and are turned away by this lookup. Rows of the total do find
    // theirs: they gave no residual, but their times can be marked through the loop.
    const auto shift = c.drift->loops.find(loop);
    if (shift == c.drift->loops.end()) return false;
    const double input_ratio = c.drift->input_ratios.at(input);
    std::vector<double> base = cell.base_runs;
    // Scaling the base removes the input's own drift from the test: with an input ratio of 1.03 a
    // base time of 2.00 s becomes 2.06 s, and a new time of 2.10 s is held against that.
    for (double& t : base) t *= input_ratio;
    const std::optional<change_test> over_input = test_change(base, cell.now_runs, c.rule);
    return over_input && marked_with_loop(*over_input, *cell.ratio, *cell.ratio / input_ratio, c.rule, shift->second);
}

// Marks the tested times once every cell is in: one run a side beyond the
// drift the comparison shows, pooled runs by the test alone.
void mark_times(comparison& c, bool one_run_a_side) {
    // Left empty for pooled runs, and when nothing was tested, since a median of no ratios has no
    // meaning. The code below takes an empty drift to mean that no band applies.
    if (one_run_a_side && c.tested > 0) c.drift = drift_of(c, c.rule.alpha);
    for (compared_row& r : c.rows) {
        for (size_t f = 1; f < COMPARED_FIGURES; ++f) {
            compared_cell& cell = r.cells[f];
            if (!cell.test) continue;
            if (c.drift) {
                // The width depends on the row's kind and the position on its input, so two cells
                // with equal ratios can be decided differently.
                cell.band = drift_band_of(c.drift->spreads[kind_of(r)], c.drift->common_ratio,
                                          c.drift->input_ratios.at(r.input));
            }
            // The ratio given is that of the medians, as printed, not the Hodges-Lehmann estimate
            // held in the test. Without drift the default band from 1 to 1 excludes nothing beyond
            // the minimal effect.
            cell.marked = marked_change(*cell.test, *cell.ratio, c.rule, cell.band.value_or(drift_band{}));
            // Tried only when the band test did not mark the cell, so by_loop means that the loop
            // alone is the reason for the mark.
            if (!cell.marked && c.drift) cell.marked = cell.by_loop = marked_by_loop(cell, loop_of(r, f), r.input, c);
            if (cell.marked) ++c.marked;
        }
    }
}

// Run before a document is used, because later code indexes "inputs", "input", "length" and
// "coders" directly on const documents. The length only has to be present; it is compared as a
// JSON value.
void check_document(const json& doc, const std::string& what) {
    if (!doc.is_object() || !doc.contains("inputs") || !doc["inputs"].is_array()) {
        throw std::runtime_error(what + " is not a talvorn_bench result in JSON");
    }
    for (const json& e : doc["inputs"]) {
        if (!e.is_object() || !e.contains("input") || !e["input"].is_string() || !e.contains("length") ||
            !e.contains("coders") || !e["coders"].is_array()) {
            throw std::runtime_error(what + " has an input without its name, length or coders");
        }
    }
}

std::string ratio_text(const compared_cell& cell, bool show_p) {
    if (!cell.ratio) return "-";
    // An unmarked ratio gets a blank where the star would be, so that digits line up in a
    // right-aligned column: "1.05*" above "0.98 ".
    std::string s = fmt::format("{:.2f}{}", *cell.ratio, cell.marked ? "*" : " ");
    if (show_p && cell.test) s += fmt::format(" p={:.2g}", cell.test->p_value);
    return s;
}

// What a run measured: its inputs' names and each input's coders.
std::vector<std::string> measured_list(const json& doc) {
    // One flat list in document order, so comparing two lists also checks the order. pooled_runs
    // needs that, since it finds the same figure in each run by position.
    std::vector<std::string> list;
    for (const json& e : doc["inputs"]) {
        list.push_back(e["input"].get<std::string>());
        for (const json& c : e["coders"]) list.push_back(member(c, "coder").dump());
    }
    return list;
}

// The pointers of every timed figure (an object with a median) in `node`.
void span_pointers(const json& node, const json::json_pointer& at, std::vector<json::json_pointer>& found) {
    if (node.is_object()) {
        // Paths are collected, such as /inputs/0/coders/2/encode, rather than references, because
        // the same path is then looked up in every run to be pooled.
        if (member(node, "median_seconds").is_number()) found.push_back(at);
        for (auto it = node.begin(); it != node.end(); ++it) span_pointers(it.value(), at / it.key(), found);
    } else if (node.is_array()) {
        for (size_t i = 0; i < node.size(); ++i) span_pointers(node[i], at / i, found);
    }
}

// The loops' test of one run a side: its rule, the loops it found shifted,
// and where the inputs are too few for any loop to be.
void write_loops(std::ostream& out, const comparison& c) {
    // The caller must have checked that the drift is set.
    const drift_estimate& d = *c.drift;
    std::string shifted;
    for (const auto& [loop, shift] : d.loops) {
        if (shift.shifted) shifted += fmt::format("{}{} {:.3f} (p={:.2g})", shifted.empty() ? "" : ", ", loop, shift.ratio,
                                                  shift.p_value);
    }
    fmt::print(out, "*, within the band too: a time of a loop (a coder in one direction, with the model or alone) "
                    "that moved on every input alike, as a change of its code does: each loop's ratios over their "
                    "inputs' common ratios, across the {} inputs, by Wilcoxon's signed-rank test at alpha / {} = {:.2g} "
                    "(were the inputs' drift independent, an unchanged build would show a shifted loop at most alpha "
                    "of the time); the time marked when it moved that way at least {:g} % over its input's ratio and "
                    "its runs differ from the base's times that ratio by the test above; shifted: {}\n",
               d.loop_inputs, d.loops.size(), d.loop_alpha, c.rule.min_effect_percent,
               shifted.empty() ? "none" : shifted);
    // The smallest two-sided p-value from n inputs is 2 / 2^n, reached when all residuals have one
    // sign. At a loop alpha of 0.05 / 30, about 0.00167, 10 inputs give 0.00195 and can find
    // nothing, while 11 give 0.00098 and can.
    if (d.loop_inputs == 0 || std::ldexp(2.0, -static_cast<int>(d.loop_inputs)) >= d.loop_alpha) {
        fmt::print(out, "note: with {} inputs no loop can be found shifted at {:.2g}: the loops' test needs more "
                        "inputs\n", d.loop_inputs, d.loop_alpha);
    }
    fmt::print(out, "note: a loop that ran slower for the whole of one process, as some do (about one run in 25 "
                    "on a shared machine), is marked as a change of that loop: one run a side cannot tell the two "
                    "apart; pooled runs can\n");
}

}  // namespace

nlohmann::json read_results(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot open " + path);
    // The last argument turns exceptions off: bad JSON comes back as a discarded value, and the
    // error can then name the file.
    json doc = json::parse(file, nullptr, false);
    if (doc.is_discarded()) throw std::runtime_error(path + " is not JSON");
    check_document(doc, path);
    return doc;
}

nlohmann::json pooled_runs(const std::vector<json>& runs, const std::vector<std::string>& names) {
    // There must be at least one run, and a name for each. All are checked before the first is
    // copied.
    for (size_t k = 0; k < runs.size(); ++k) check_document(runs[k], names[k]);
    // Whatever is not a timed figure, such as sizes, machine and plan, is the first run's in the
    // result.
    json pooled = runs.front();
    for (size_t k = 1; k < runs.size(); ++k) {
        if (measured_list(runs[k]) != measured_list(pooled)) {
            throw std::runtime_error(names[k] + " measured other inputs or coders than " + names.front() +
                                     ": runs pooled must be of the same inputs and coders");
        }
    }
    std::vector<json::json_pointer> spans;
    span_pointers(pooled, json::json_pointer(), spans);
    for (const json::json_pointer& at : spans) {
        // Each run gives one sample, its median: three runs with medians 1.00, 1.03 and 1.01 s
        // leave these three as "seconds" and 1.01 as the median. The runs inside one process are
        // dropped because they do not show the drift between processes.
        std::vector<double> seconds, cycles;
        for (const json& run : runs) {
            const json& span = run.contains(at) ? run[at] : json();
            // A run without this figure gives no sample, so a figure can have fewer samples than
            // there are runs.
            if (!member(span, "median_seconds").is_number()) continue;
            seconds.push_back(span["median_seconds"].get<double>());
            // A 0 stands in for missing cycles, keeping the two lists equally long and in the same
            // order.
            cycles.push_back(member(span, "median_cycles").is_number() ? span["median_cycles"].get<double>() : 0);
        }
        json& span = pooled[at];
        span["seconds"] = seconds;
        span["cycles"] = cycles;
        span["median_seconds"] = median(seconds);
        span["median_cycles"] = median(cycles);
    }
    // compare_runs recognizes a pooled document by this number.
    pooled["pooled_runs"] = runs.size();
    return pooled;
}

comparison compare_runs(const json& base, const json& now, const std::string& base_name, const change_rule& rule) {
    check_document(base, base_name);
    check_document(now, "the new run");
    comparison c;
    c.base_name = base_name;
    c.rule = rule;
    comparer compare(c, base_name);
    // Stays true only if the counts agree and each new input is found in the base with the same
    // length; the totals are sums over the inputs and cannot be compared otherwise.
    bool same_inputs = base["inputs"].size() == now["inputs"].size();
    for (const json& e : now["inputs"]) {
        const std::string input = e["input"].get<std::string>();
        const json* b = find_by(base["inputs"], "input", input);
        if (b == nullptr) {
            c.mismatches.push_back(input + ": not in the base run, not compared");
            same_inputs = false;
        } else if ((*b)["length"] != e["length"]) {
            c.mismatches.push_back(fmt::format("{}: {} bytes, in the base run {} bytes: another file, not compared",
                                               input, e["length"].dump(), (*b)["length"].dump()));
            same_inputs = false;
        } else {
            compare.input(*b, e);
        }
    }
    for (const json& b : base["inputs"]) {
        const std::string input = b["input"].get<std::string>();
        if (find_by(now["inputs"], "input", input) == nullptr) c.mismatches.push_back(input + ": only in the base run");
    }
    if (same_inputs && member(base, "total").is_object() && member(now, "total").is_object()) {
        compare.input(base["total"], now["total"], true);
    } else if (!now["inputs"].empty()) {
        c.mismatches.push_back("total: not compared, the runs have different inputs");
    }
    const auto pooled = [](const json& doc) { return member(doc, "pooled_runs").is_number(); };
    // Both sides must be pooled. One pooled side against a single run is still judged with the
    // drift band, as the single run's samples do not hold the drift.
    c.pooled = pooled(base) && pooled(now);
    mark_times(c, !c.pooled);
    // A document without a plan or without this entry yields null, which is not equal to true, and
    // so counts as taken back to back.
    const auto interleaved = [](const json& doc) { return member(member(doc, "plan"), "interleaved") == json(true); };
    if (c.drift && !(interleaved(base) && interleaved(now))) {
        c.notes.push_back("a run taken back to back: a slow second of the machine that fell on one coder's runs of an "
                          "input is marked as a change of that coder there; --interleave spreads every figure's runs "
                          "over the whole run, so that such a second moves one run of each, which its median passes over");
    }
    if (compare.kept_runs_missing) {
        c.notes.push_back("a run without its runs' times (written by an older bench, or runs until a time summed "
                          "over inputs): those figures are compared but significance cannot be tested, and none "
                          "of them is marked");
    }
    // Compared as dumped text, so a missing machine entry becomes "null" and needs no separate
    // case.
    const auto cpu = [](const json& doc) { return member(member(doc, "machine"), "cpu").dump(); };
    if (cpu(base) != cpu(now)) c.notes.push_back(fmt::format("the base run was on {}, this one on {}", cpu(base), cpu(now)));
    return c;
}

void write_comparison(std::ostream& out, const comparison& c, bool show_p) {
    // The widths start at those of the headings "input" and "coder" and grow over all rows before
    // anything is printed, since the columns must be fixed by then.
    size_t input_width = 5, name_width = 5;
    std::array<size_t, COMPARED_FIGURES> width{};
    for (size_t f = 0; f < COMPARED_FIGURES; ++f) width[f] = std::string(TITLES[f]).size();
    for (const compared_row& r : c.rows) {
        input_width = std::max(input_width, r.input.size());
        name_width = std::max(name_width, r.name.size());
        for (size_t f = 0; f < COMPARED_FIGURES; ++f) width[f] = std::max(width[f], ratio_text(r.cells[f], show_p).size());
    }
    std::string header = fmt::format("{:<{}}  {:<{}}", "input", input_width, "coder", name_width);
    for (size_t f = 0; f < COMPARED_FIGURES; ++f) header += fmt::format("  {:>{}}", TITLES[f], width[f]);
    fmt::print(out, "{}\n", header);
    std::string previous;
    for (const compared_row& r : c.rows) {
        // The input's name is printed on the first row of its group only, and a blank line parts
        // the groups; this relies on an input's rows standing next to each other.
        const bool first = r.input != previous;
        if (first && !previous.empty()) fmt::print(out, "\n");
        previous = r.input;
        std::string line = fmt::format("{:<{}}  {:<{}}", first ? r.input : "", input_width, r.name, name_width);
        for (size_t f = 0; f < COMPARED_FIGURES; ++f) line += fmt::format("  {:>{}}", ratio_text(r.cells[f], show_p), width[f]);
        // Cuts the trailing blank that an unmarked last ratio leaves.
        fmt::print(out, "{}\n", line.erase(line.find_last_not_of(' ') + 1));
    }
    fmt::print(out, "\n");
    for (const std::string& n : c.mismatches) fmt::print(out, "mismatch: {}\n", n);
    fmt::print(out, "new / base: the size, and the median time of each direction (below 1.00: faster); "
                    "base: {}\n", c.base_name);
    fmt::print(out, "tested: {} timed figures, Mann-Whitney U on the runs' times at alpha {:g}; not testable: {} "
                    "(too few runs kept); marked: {}\n",
               c.tested, c.rule.alpha, c.untestable, c.marked);
    if (c.drift) {
        std::string spreads;
        for (size_t k = 0; k < ROW_KINDS; ++k) {
            // A spread is a deviation of log ratios, which for small values is nearly the relative
            // change: 0.012 is shown as 1.20 %.
            spreads += fmt::format("{}{:.2f} % for {}", k == 0 ? "" : ", ", c.drift->spreads[k] * 100, KIND_NAMES[k]);
        }
        fmt::print(out, "*: a size that changed, or a time whose change is significant, at least {:g} % and beyond the "
                        "drift between two processes, which one run a side cannot show: outside the span of 1, the "
                        "common ratio {:.3f} and its input's, widened by {:g} spreads of its kind's ratios either way "
                        "(spreads, as a normal sigma: {}); a change common to all cells, the machine's or the "
                        "model's, is not told from drift: pool runs (--compare and --against given more than once), "
                        "which hold the drift in their samples\n",
                   c.rule.min_effect_percent, c.drift->common_ratio, DRIFT_BAND_SPREADS, spreads);
        write_loops(out, c);
    } else {
        fmt::print(out, "*: a size that changed, or a time whose change is significant and at least {:g} %{}\n",
                   c.rule.min_effect_percent,
                   c.pooled ? ", the test on the pooled runs' medians, which hold the drift between processes" : "");
    }
    fmt::print(out, "an unmarked cell is no proof of no change, and a mark says the runs differ, not why (the "
                    "machine between the runs, or the code)\n");
    for (const std::string& n : c.notes) fmt::print(out, "note: {}\n", n);
}

nlohmann::json comparison_json(const comparison& c) {
    json rows = json::array();
    for (const compared_row& r : c.rows) {
        json cells = json::object();
        for (size_t f = 0; f < COMPARED_FIGURES; ++f) {
            const compared_cell& cell = r.cells[f];
            if (!cell.ratio) continue;
            json j = {{"ratio", *cell.ratio}, {"marked", cell.marked}};
            // A size has no samples, so its entry ends with the ratio and the mark. For a time the
            // test's keys are written even when it could not be tested, as null, so a reader can
            // tell that from a missing figure.
            if (f != 0) {
                j["p_value"] = cell.test ? json(cell.test->p_value) : json(nullptr);
                j["estimate"] = cell.test ? json(cell.test->ratio) : json(nullptr);
                j["interval"] = cell.test ? json::array({cell.test->low, cell.test->high}) : json(nullptr);
                if (cell.band) j["drift_band"] = {cell.band->low, cell.band->high};
                if (cell.test) j["by_loop"] = cell.by_loop;
            }
            cells[KEYS[f]] = j;
        }
        rows.push_back({{"input", r.input}, {"row", r.name}, {"figures", cells}});
    }
    // Stays null when no drift was estimated, so the key "drift_band" is present in every result.
    json drift = nullptr;
    if (c.drift) {
        json spreads = json::object();
        for (size_t k = 0; k < ROW_KINDS; ++k) spreads[KIND_NAMES[k]] = c.drift->spreads[k];
        json loops = json::object();
        for (const auto& [loop, shift] : c.drift->loops) {
            loops[loop] = {{"p_value", shift.p_value}, {"ratio", shift.ratio}, {"shifted", shift.shifted}};
        }
        drift = {{"rule", fmt::format("one run a side: a time is marked only outside its band, the span of 1, the "
                                      "common ratio and its input's widened by {:g} spreads of its kind's ratios "
                                      "(median absolute deviations of their logs from the common ratio's, as a "
                                      "normal sigma) either way", DRIFT_BAND_SPREADS)},
                 {"common_ratio", c.drift->common_ratio},
                 {"input_ratios", c.drift->input_ratios},
                 {"spreads", spreads},
                 {"loop_rule", "one run a side: each loop's (a coder in one direction, with the model or alone) "
                               "log ratios over their inputs' common ratios, the total left out, by Wilcoxon's "
                               "signed-rank test, two-sided, at loop_alpha (alpha over the loops); a time of a "
                               "shifted loop within its band is marked (by_loop) when it moved that way at least "
                               "the minimal effect over its input's ratio and its runs differ from the base's times "
                               "that ratio; a loop slower for a whole process is found as a change"},
                 {"loop_alpha", c.drift->loop_alpha},
                 {"loops", loops}};
    }
    return {
        {"base", c.base_name},
        {"test", "Mann-Whitney U on the runs' seconds, two-sided; estimate and interval: Hodges-Lehmann ratio "
                 "new / base at confidence 1 - alpha"},
        {"alpha", c.rule.alpha},
        {"min_effect_percent", c.rule.min_effect_percent},
        {"tested", c.tested},
        {"untestable", c.untestable},
        {"marked", c.marked},
        {"drift_band", drift},
        {"rows", rows},
        {"mismatches", c.mismatches},
        {"notes", c.notes},
    };
}
