// CSV: a header line, then one line per row: input, kind, coder, then every
// numeric column (empty where the figure does not exist).
#include <fmt/format.h>
#include <fmt/ostream.h>

#include "bench/report.h"
#include "bench/report_rows.h"

namespace {

const char* kind_key(row_kind k) {
    switch (k) {
        case row_kind::entropy:
        case row_kind::ideal:
        case row_kind::copy:
        case row_kind::model: return "reference";
        case row_kind::coder: return "coder";
    }
    return "";
}

// Quoted when it holds a separator, a quote or a line end; quotes doubled.
std::string csv_field(const std::string& s) {
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string q = "\"";
    for (char c : s) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

}  // namespace

void write_csv(std::ostream& out, const bench_results& results) {
    std::string header = "input,kind,coder";
    for (const column_info& c : columns()) header += fmt::format(",{}", c.key);
    fmt::print(out, "{}\n", header);
    for (const report_row& row : report_rows(results)) {
        std::string line = fmt::format("{},{},{}", csv_field(row.input), kind_key(row.kind), row.name);
        for (size_t c = 0; c < COLUMN_COUNT; ++c) {
            line += ',';
            if (row.values[c]) line += format_cell(row, static_cast<column>(c));
        }
        fmt::print(out, "{}\n", line);
    }
}
