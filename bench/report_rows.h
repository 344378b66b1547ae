// The rows every tabular format prints: per input, the reference rows
// (order-0 entropy, the ideal code of the model's intervals, memcpy, the
// model alone) and one row per coder; then the same for the total. Each row
// has the same numeric columns, some empty. The columns come in sets that
// the table can show apart (--columns).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "bench/results.h"

enum class row_kind { entropy, ideal, copy, model, coder };

enum column : size_t {
    COL_SIZE,
    COL_RATIO,
    COL_BITS_PER_BYTE,
    COL_OVERHEAD,
    COL_LOSS_BYTES,
    COL_LOSS_BITS,
    COL_LOSS_PPM,
    COL_LOSS_FIXED,
    COL_LOSS_GROWING_PPM,
    COL_ENCODE_MB_S,
    COL_ENCODE_MB_S_BEST,
    COL_ENCODE_SPREAD,
    COL_DECODE_MB_S,
    COL_DECODE_MB_S_BEST,
    COL_DECODE_SPREAD,
    COL_ENCODE_CYCLES,
    COL_ENCODE_CYCLES_BEST,
    COL_DECODE_CYCLES,
    COL_DECODE_CYCLES_BEST,
    COL_ALONE_ENCODE_CYCLES,
    COL_ALONE_ENCODE_SPREAD,
    COL_ALONE_DECODE_CYCLES,
    COL_ALONE_DECODE_SPREAD,
    COL_ALONE_ENCODE_MB_S,
    COL_ALONE_DECODE_MB_S,
    COL_COLD_ENCODE_MB_S,
    COL_COLD_DECODE_MB_S,
    COL_COLD_ENCODE_RATIO,
    COL_COLD_DECODE_RATIO,
    COL_COLD_ENCODE_FAULTS,
    COL_COLD_DECODE_FAULTS,
    COL_STATE_BYTES,
    COL_ENCODE_PEAK_BYTES,
    COL_DECODE_PEAK_BYTES,
    COLUMN_COUNT
};

// The sets of columns, in their order.
enum class column_set { size, loss, speed, cycles, alone, cold, memory };

struct column_info {
    const char* key;    // CSV header and JSON-like name
    column_set set;
    const char* group;  // heading over the run of columns that share it, or ""
    const char* title;  // heading of the column itself
    int precision;      // digits after the point
};

// The names of the sets for --columns, by column_set.
const std::array<const char*, 7>& column_set_names();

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

// A line for a busy machine (machine_warnings), one for the total and each
// input of an interleaved run whose rounds' speeds (round_factors) spread
// more than SPREAD_WARNING_PERCENT, and one for each timed figure whose runs
// scatter more than that around their median.
std::vector<std::string> spread_warnings(const bench_results& results);
