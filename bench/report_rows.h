// The rows every tabular format prints: per input, the reference rows
// (order-0 entropy, memcpy, the model alone) and one row per coder; then the
// same for the total. Each row has the same numeric columns, some empty.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "bench/results.h"

enum class row_kind { entropy, copy, model, coder };

enum column : size_t {
    COL_SIZE,
    COL_RATIO,
    COL_BITS_PER_BYTE,
    COL_OVERHEAD,
    COL_ENCODE_MB_S,
    COL_ENCODE_MB_S_BEST,
    COL_DECODE_MB_S,
    COL_DECODE_MB_S_BEST,
    COL_ENCODE_CYCLES,
    COL_ENCODE_CYCLES_BEST,
    COL_DECODE_CYCLES,
    COL_DECODE_CYCLES_BEST,
    COLUMN_COUNT
};

struct column_info {
    const char* key;    // CSV header and JSON-like name
    const char* group;  // heading over a pair of columns, or ""
    const char* title;  // heading of the column itself
    int precision;      // digits after the point
};

const std::array<column_info, COLUMN_COUNT>& columns();

struct report_row {
    std::string input;
    row_kind kind;
    std::string name;  // the coder, or the reference: "entropy", "memcpy", "model"
    std::array<std::optional<double>, COLUMN_COUNT> values;
};

std::vector<report_row> report_rows(const bench_results& results);

// The value with the column's precision and no digit grouping, or "-".
std::string format_cell(const report_row& row, column c);

// What a reader needs to read the numbers: units, the references, the plan.
std::vector<std::string> report_legend(const bench_results& results);
