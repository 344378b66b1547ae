/*
 * Compares two result documents and prints the new run's figures as ratios to the base run's. Both
 * documents are checked first, because the later steps index the required members without testing
 * for them. Inputs are then paired by name and length, and compare_input turns each pair into rows
 * of finished text cells, with notes for coders that have no partner. Printing comes last, since
 * the column widths depend on all the rows.
 */
#include "bench/compare.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fmt/format.h>
#include <fmt/ostream.h>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

using nlohmann::json;

// One timed figure of a run: the median and the spread of its runs.
struct figure {
    // Seconds for a timed span, bytes for a size; a ratio is taken between two figures of the same
    // kind.
    double value;
    double spread_percent;
};

// parent[key], or null where the document has no such member.
const json& member(const json& parent, const char* key) {
    // Static, so that the returned reference outlives the call. Being null and not an object, it
    // can be passed to member or span_figure again, and a missing parent simply yields missing
    // figures.
    static const json none;
    return parent.is_object() && parent.contains(key) ? parent[key] : none;
}

std::optional<figure> span_figure(const json& parent, const char* key) {
    if (!parent.is_object() || !parent.contains(key)) return std::nullopt;
    const json& span = parent[key];
    if (!span.is_object() || !span.contains("median_seconds") || !span["median_seconds"].is_number()) {
        // Without a numeric median there is no figure, and the cell becomes "-".
        return std::nullopt;
    }
    // A missing spread counts as 0 and keeps the figure; the other run's spread then decides alone
    // whether a change is marked.
    const double spread = span.contains("spread_percent") && span["spread_percent"].is_number()
                              ? span["spread_percent"].get<double>()
                              : 0;
    return figure{span["median_seconds"].get<double>(), spread};
}

std::optional<figure> size_figure(const json& coder) {
    if (!coder.contains("size_bytes") || !coder["size_bytes"].is_number()) return std::nullopt;
    return figure{coder["size_bytes"].get<double>(), 0};  // a size is exact
}

constexpr size_t FIGURES = 5;
// A figure's position here is its column, so coder_figures and the shorter lists in compare_input
// must keep this order.
const std::array<const char*, FIGURES> TITLES = {"size", "encode", "decode", "alone enc", "alone dec"};

// The figures of a row, in the order of TITLES.
using row_figures = std::array<std::optional<figure>, FIGURES>;

row_figures coder_figures(const json& c) {
    const json& alone = member(c, "alone");
    return {size_figure(c), span_figure(c, "encode"), span_figure(c, "decode"), span_figure(alone, "encode"),
            span_figure(alone, "decode")};
}

// new / base, and "*" when the change is larger than either run's spread.
std::string ratio_cell(const std::optional<figure>& base, const std::optional<figure>& now) {
    // A base of zero would make the division meaningless, so it is shown like a missing figure.
    if (!base || !now || base->value <= 0) return "-";
    const double ratio = now->value / base->value;
    // With a base of 2.0 s and a spread of 3%, a new median of 2.1 s with 1% gives 1.05: the 5%
    // change exceeds 3%, so the cell reads "1.05*". With a base spread of 6% it would carry no
    // star.
    const bool changed = std::fabs(ratio - 1) * 100 > std::max(base->spread_percent, now->spread_percent);
    // The space stands where the star would, so the digits line up in a right-aligned column.
    return fmt::format("{:.2f}{}", ratio, changed ? "*" : " ");
}

struct compared_row {
    std::string input, name;
    std::array<std::string, FIGURES> cells;
};

// Returns a pointer into the list itself, valid as long as the document is. The first match wins
// when a value occurs twice, and nullptr means none.
const json* find_by(const json& list, const char* key, const std::string& value) {
    if (!list.is_array()) return nullptr;
    for (const json& e : list) {
        if (e.is_object() && e.contains(key) && e[key] == value) return &e;
    }
    return nullptr;
}

void compare_input(const json& base, const json& now, std::vector<compared_row>& rows,
                   std::vector<std::string>& notes) {
    const std::string input = now["input"].get<std::string>();
    auto add = [&](const std::string& name, const row_figures& b, const row_figures& n) {
        compared_row row{input, name, {}};
        for (size_t f = 0; f < FIGURES; ++f) row.cells[f] = ratio_cell(b[f], n[f]);
        rows.push_back(row);
    };
    // The single memcpy time goes into the encode column. Columns left out of the braces are empty
    // optionals and print as "-".
    add("(memcpy)", {std::nullopt, span_figure(base, "memcpy")}, {std::nullopt, span_figure(now, "memcpy")});
    const json& base_model = member(base, "model");
    const json& model = member(now, "model");
    add("(model)", {std::nullopt, span_figure(base_model, "encode"), span_figure(base_model, "decode")},
        {std::nullopt, span_figure(model, "encode"), span_figure(model, "decode")});
    // Rows follow the order of the new run's coders; one that the base lacks gets a note instead
    // of a row.
    for (const json& c : now["coders"]) {
        const std::string coder = c["coder"].get<std::string>();
        const json* b = find_by(base["coders"], "coder", coder);
        if (b == nullptr) {
            notes.push_back(fmt::format("{} {}: not in the base run", input, coder));
            continue;
        }
        add(coder, coder_figures(*b), coder_figures(c));
    }
    // The first loop cannot see coders that only the base has, so this one looks in the other
    // direction.
    for (const json& c : base["coders"]) {
        const std::string coder = c["coder"].get<std::string>();
        if (find_by(now["coders"], "coder", coder) == nullptr) {
            notes.push_back(fmt::format("{} {}: only in the base run", input, coder));
        }
    }
}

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

}  // namespace

nlohmann::json read_results(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot open " + path);
    // The last argument turns off parse exceptions: bad text gives a discarded value, and the
    // error below can name the file.
    json doc = json::parse(file, nullptr, false);
    if (doc.is_discarded()) throw std::runtime_error(path + " is not JSON");
    check_document(doc, path);
    return doc;
}

void write_comparison(std::ostream& out, const json& base, const json& now, const std::string& base_name) {
    check_document(base, base_name);
    check_document(now, "the new run");
    std::vector<compared_row> rows;
    std::vector<std::string> notes;
    // The count catches extra inputs in the base: with a, b, c there and a, b here, both new
    // inputs match, yet the totals cover different data. The loop clears the flag for an input
    // without an equal partner.
    bool same_inputs = base["inputs"].size() == now["inputs"].size();
    for (const json& e : now["inputs"]) {
        const std::string input = e["input"].get<std::string>();
        const json* b = find_by(base["inputs"], "input", input);
        if (b == nullptr) {
            notes.push_back(input + ": not in the base run, not compared");
            same_inputs = false;
        } else if ((*b)["length"] != e["length"]) {
            notes.push_back(fmt::format("{}: {} bytes, in the base run {} bytes: another file, not compared", input,
                                        e["length"].dump(), (*b)["length"].dump()));
            same_inputs = false;
        } else {
            compare_input(*b, e, rows, notes);
        }
    }
    for (const json& b : base["inputs"]) {
        const std::string input = b["input"].get<std::string>();
        if (find_by(now["inputs"], "input", input) == nullptr) notes.push_back(input + ": only in the base run");
    }
    if (same_inputs && member(base, "total").is_object() && member(now, "total").is_object()) {
        // The total goes through the same comparison as an input, and its own "input" text labels
        // the rows.
        compare_input(base["total"], now["total"], rows, notes);
    } else if (!now["inputs"].empty()) {
        notes.push_back("total: not compared, the runs have different inputs");
    }

    // Both headings, "input" and "coder", are 5 characters long, the least width of their columns.
    size_t input_width = 5, name_width = 5;
    std::array<size_t, FIGURES> width{};
    for (size_t f = 0; f < FIGURES; ++f) width[f] = std::string(TITLES[f]).size();
    for (const compared_row& r : rows) {
        input_width = std::max(input_width, r.input.size());
        name_width = std::max(name_width, r.name.size());
        for (size_t f = 0; f < FIGURES; ++f) width[f] = std::max(width[f], r.cells[f].size());
    }
    std::string header = fmt::format("{:<{}}  {:<{}}", "input", input_width, "coder", name_width);
    for (size_t f = 0; f < FIGURES; ++f) header += fmt::format("  {:>{}}", TITLES[f], width[f]);
    fmt::print(out, "{}\n", header);
    std::string previous;
    for (const compared_row& r : rows) {
        // Rows of one input stand together, so a change of name starts a new group: a blank line
        // before it and the name on its first row only.
        const bool first = r.input != previous;
        if (first && !previous.empty()) fmt::print(out, "\n");
        previous = r.input;
        std::string line = fmt::format("{:<{}}  {:<{}}", first ? r.input : "", input_width, r.name, name_width);
        for (size_t f = 0; f < FIGURES; ++f) line += fmt::format("  {:>{}}", r.cells[f], width[f]);
        // Drops the padding at the end of the line, such as the space of a last cell without a
        // star.
        fmt::print(out, "{}\n", line.erase(line.find_last_not_of(' ') + 1));
    }
    fmt::print(out, "\n");
    for (const std::string& n : notes) fmt::print(out, "mismatch: {}\n", n);
    fmt::print(out, "new / base: the size, and the median time of each direction (below 1.00: faster); "
                    "base: {}\n", base_name);
    fmt::print(out, "*: a change larger than the spread of either run (the median absolute deviation)\n");
    const auto cpu = [](const json& doc) {
        // Missing machine data dumps as "null": two runs without it count as equal, while one with
        // and one without get the note.
        return member(member(doc, "machine"), "cpu").dump();
    };
    if (cpu(base) != cpu(now)) {
        fmt::print(out, "note: the base run was on {}, this one on {}\n", cpu(base), cpu(now));
    }
}
