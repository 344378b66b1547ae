// The two formats meant for reading: the terminal table and markdown.
#include <algorithm>
#include <fmt/format.h>
#include <fmt/ostream.h>

#include "bench/report.h"
#include "bench/report_rows.h"

namespace {

std::string row_name(const report_row& row) {
    return row.kind == row_kind::coder ? row.name : "(" + row.name + ")";
}

}  // namespace

void write_table(std::ostream& out, const bench_results& results) {
    const std::vector<report_row> rows = report_rows(results);
    const auto& cols = columns();
    size_t input_width = 5;  // "input"
    size_t name_width = 5;   // "coder"
    std::array<size_t, COLUMN_COUNT> width{};
    for (size_t c = 0; c < COLUMN_COUNT; ++c) width[c] = std::string(cols[c].title).size();
    for (const report_row& row : rows) {
        input_width = std::max(input_width, row.input.size());
        name_width = std::max(name_width, row_name(row).size());
        for (size_t c = 0; c < COLUMN_COUNT; ++c) {
            width[c] = std::max(width[c], format_cell(row, static_cast<column>(c)).size());
        }
    }
    // A group heading spans its two columns and the gap between them.
    for (size_t c = 0; c + 1 < COLUMN_COUNT; ++c) {
        std::string group = cols[c].group;
        if (group.empty() || group != cols[c + 1].group) continue;
        size_t span = width[c] + 2 + width[c + 1];
        if (group.size() > span) width[c + 1] += group.size() - span;
        ++c;
    }

    std::string groups = fmt::format("{:<{}}  {:<{}}", "", input_width, "", name_width);
    std::string titles = fmt::format("{:<{}}  {:<{}}", "input", input_width, "coder", name_width);
    for (size_t c = 0; c < COLUMN_COUNT; ++c) {
        std::string group = cols[c].group;
        if (!group.empty() && c + 1 < COLUMN_COUNT && group == cols[c + 1].group) {
            groups += fmt::format("  {:>{}}", group, width[c] + 2 + width[c + 1]);
            titles += fmt::format("  {:>{}}  {:>{}}", cols[c].title, width[c], cols[c + 1].title, width[c + 1]);
            ++c;
        } else {
            groups += fmt::format("  {:{}}", "", width[c]);
            titles += fmt::format("  {:>{}}", cols[c].title, width[c]);
        }
    }
    auto trimmed = [](std::string s) { return s.erase(s.find_last_not_of(' ') + 1); };
    fmt::print(out, "{}\n{}\n", trimmed(groups), titles);

    std::string previous;
    for (const report_row& row : rows) {
        const bool first = row.input != previous;
        if (first && !previous.empty()) fmt::print(out, "\n");
        previous = row.input;
        std::string line = fmt::format("{:<{}}  {:<{}}", first ? row.input : "", input_width, row_name(row),
                                       name_width);
        for (size_t c = 0; c < COLUMN_COUNT; ++c) {
            line += fmt::format("  {:>{}}", format_cell(row, static_cast<column>(c)), width[c]);
        }
        fmt::print(out, "{}\n", line);
    }
    fmt::print(out, "\n");
    for (const std::string& line : report_legend(results)) fmt::print(out, "{}\n", line);
}

void write_markdown(std::ostream& out, const bench_results& results) {
    const auto& cols = columns();
    std::string header = "| input | coder |";
    std::string rule = "|---|---|";
    for (const column_info& c : cols) {
        header += fmt::format(" {} |", std::string(c.group).empty() ? c.title : fmt::format("{} {}", c.group, c.title));
        rule += "---:|";
    }
    fmt::print(out, "{}\n{}\n", header, rule);
    for (const report_row& row : report_rows(results)) {
        std::string line = fmt::format("| {} | {} |", row.input, row.kind == row_kind::coder
                                                                     ? row.name
                                                                     : fmt::format("*{}*", row.name));
        for (size_t c = 0; c < COLUMN_COUNT; ++c) line += fmt::format(" {} |", format_cell(row, static_cast<column>(c)));
        fmt::print(out, "{}\n", line);
    }
    fmt::print(out, "\n");
    for (const std::string& line : report_legend(results)) fmt::print(out, "{}  \n", line);
}
