// The two formats meant for reading: the terminal table and markdown.
#include <algorithm>
#include <fmt/format.h>
#include <fmt/ostream.h>

#include "bench/report.h"
#include "bench/report_rows.h"

namespace {

// The table is split into sections of whole column sets so that no line
// passes this width (with the input and coder names of the run).
constexpr size_t TABLE_WIDTH = 132;

// The parentheses set the reference rows apart from coders. Column widths must be measured on this
// result, not on the bare name: "(memcpy)" takes 8 characters, not 6.
std::string row_name(const report_row& row) {
    return row.kind == row_kind::coder ? row.name : "(" + row.name + ")";
}

// Tests membership alone, so the order and any repeats in the caller's list have no effect on the
// output.
bool chosen(const std::vector<column_set>& sets, column_set s) {
    return std::find(sets.begin(), sets.end(), s) != sets.end();
}

// The end of the run of columns from `c` under one group heading.
size_t group_end(const std::vector<column>& cols, size_t c) {
    // `c` is a position in `cols`, not a column, and must be inside it. Holding the group as a
    // string makes the comparisons go by text, not by pointer. A column without a group ends its
    // run at once, and the result is greater than `c` in either case, which lets the callers'
    // loops advance.
    const std::string group = columns()[cols[c]].group;
    size_t e = c + 1;
    while (!group.empty() && e < cols.size() && group == columns()[cols[e]].group) ++e;
    return e;
}

using widths = std::array<size_t, COLUMN_COUNT>;

// Widens the last column of each group whose heading is wider than the run.
void fit_groups(const std::vector<column>& cols, widths& width) {
    for (size_t c = 0; c < cols.size();) {
        const size_t e = group_end(cols, c);
        // A run is as wide as its columns plus the two spaces between neighbours; the gap before
        // the first column is not part of it. For "faults/run", 10 characters, over two columns of
        // width 3, the span is 3 + 3 + 2 = 8, so the last column grows by 2.
        size_t span = 2 * (e - c - 1);
        for (size_t k = c; k < e; ++k) span += width[cols[k]];
        const size_t heading = std::string(columns()[cols[c]].group).size();
        if (heading > span) width[cols[e - 1]] += heading - span;
        c = e;
    }
}

// Expects widths already passed through fit_groups: a heading wider than its run would push the
// later headings out of line with their columns.
void write_section(std::ostream& out, const std::vector<report_row>& rows, const std::vector<column>& cols,
                   const widths& width, size_t input_width, size_t name_width) {
    std::string groups = fmt::format("{:<{}}  {:<{}}", "", input_width, "", name_width);
    std::string titles = fmt::format("{:<{}}  {:<{}}", "input", input_width, "coder", name_width);
    for (size_t c = 0; c < cols.size();) {
        // The span is computed as in fit_groups, so a heading set right-aligned in it ends exactly
        // above the last column of its run. A column without a group contributes blanks.
        const size_t e = group_end(cols, c);
        size_t span = 2 * (e - c - 1);
        for (size_t k = c; k < e; ++k) {
            span += width[cols[k]];
            titles += fmt::format("  {:>{}}", columns()[cols[k]].title, width[cols[k]]);
        }
        groups += fmt::format("  {:>{}}", columns()[cols[c]].group, span);
        c = e;
    }
    // For a line of blanks alone find_last_not_of returns npos, which plus 1 is 0, so the whole
    // string is erased and an empty line is printed.
    auto trimmed = [](std::string s) { return s.erase(s.find_last_not_of(' ') + 1); };
    fmt::print(out, "{}\n{}\n", trimmed(groups), titles);

    std::string previous;
    for (const report_row& row : rows) {
        // A row with nothing in this section's columns (memcpy among the sizes) is left out.
        if (std::none_of(cols.begin(), cols.end(), [&](column c) { return row.values[c].has_value(); })) continue;
        // The name is printed once per input, on the first row shown in this section. `previous`
        // changes after the skip above, so when the entropy row is left out the name moves to the
        // next row that is shown.
        const bool first = row.input != previous;
        if (first && !previous.empty()) fmt::print(out, "\n");
        previous = row.input;
        std::string line = fmt::format("{:<{}}  {:<{}}", first ? row.input : "", input_width, row_name(row),
                                       name_width);
        for (column c : cols) line += fmt::format("  {:>{}}", format_cell(row, c), width[c]);
        fmt::print(out, "{}\n", line);
    }
    fmt::print(out, "\n");
}

}  // namespace

// Measures every cell of all columns first, chosen or not, because fmt treats a width as a minimum
// and a longer cell would shift the rest of its line.
void write_table(std::ostream& out, const bench_results& results, const std::vector<column_set>& sets) {
    const std::vector<report_row> rows = report_rows(results);
    size_t input_width = 5;  // "input"
    size_t name_width = 5;   // "coder"
    widths width{};
    for (size_t c = 0; c < COLUMN_COUNT; ++c) width[c] = std::string(columns()[c].title).size();
    for (const report_row& row : rows) {
        input_width = std::max(input_width, row.input.size());
        name_width = std::max(name_width, row_name(row).size());
        for (size_t c = 0; c < COLUMN_COUNT; ++c) {
            width[c] = std::max(width[c], format_cell(row, static_cast<column>(c)).size());
        }
    }
    std::vector<column> all;
    for (size_t c = 0; c < COLUMN_COUNT; ++c) all.push_back(static_cast<column>(c));
    // Fitting all columns at once also holds for the sections, since a group lies within one set
    // and sets are never split.
    fit_groups(all, width);

    // Whole sets, in their order, packed into sections as wide as allowed.
    const size_t names = input_width + 2 + name_width;
    std::vector<column> section;
    size_t used = names;
    for (size_t s = 0; s < column_set_names().size(); ++s) {
        const column_set set = static_cast<column_set>(s);
        if (!chosen(sets, set)) continue;
        std::vector<column> cols;
        size_t w = 0;
        for (column c : all) {
            if (columns()[c].set != set) continue;
            cols.push_back(c);
            w += 2 + width[c];
        }
        // The section is written before the set that would overflow it. With names 30 wide, 110
        // used and a set of 25, 135 exceeds 132, so a new section starts and reaches 55. A set too
        // wide by itself still goes out whole, as an empty section is never flushed.
        if (!section.empty() && used + w > TABLE_WIDTH) {
            write_section(out, rows, section, width, input_width, name_width);
            section.clear();
            used = names;
        }
        section.insert(section.end(), cols.begin(), cols.end());
        used += w;
    }
    // The last section is still pending after the loop. It is empty when no set was chosen, and
    // then just the warnings and the legend appear.
    if (!section.empty()) write_section(out, rows, section, width, input_width, name_width);
    for (const std::string& line : spread_warnings(results)) fmt::print(out, "{}\n", line);
    for (const std::string& line : report_legend(results)) fmt::print(out, "{}\n", line);
}

void write_markdown(std::ostream& out, const bench_results& results, const std::vector<column_set>& sets) {
    std::vector<column> cols;
    for (size_t c = 0; c < COLUMN_COUNT; ++c) {
        if (chosen(sets, columns()[c].set)) cols.push_back(static_cast<column>(c));
    }
    std::string header = "| input | coder |";
    std::string rule = "|---|---|";
    for (column c : cols) {
        const column_info& info = columns()[c];
        // Markdown has a single header row, so the group goes in front of each title, as in
        // "encode MB/s median".
        header += fmt::format(" {} |", std::string(info.group).empty() ? info.title
                                                                         : fmt::format("{} {}", info.group, info.title));
        rule += "---:|";
    }
    fmt::print(out, "{}\n{}\n", header, rule);
    // Unlike in the table, each row repeats its input's name, and rows without any value in the
    // chosen columns are kept, filled with dashes.
    for (const report_row& row : report_rows(results)) {
        std::string line = fmt::format("| {} | {} |", row.input, row.kind == row_kind::coder
                                                                     ? row.name
                                                                     : fmt::format("*{}*", row.name));
        for (column c : cols) line += fmt::format(" {} |", format_cell(row, c));
        fmt::print(out, "{}\n", line);
    }
    fmt::print(out, "\n");
    // Two spaces at the end of a line force a line break in markdown; without them the lines would
    // run together into one paragraph.
    for (const std::string& line : spread_warnings(results)) fmt::print(out, "{}  \n", line);
    for (const std::string& line : report_legend(results)) fmt::print(out, "{}  \n", line);
}
