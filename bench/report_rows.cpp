#include "bench/report_rows.h"

#include <fmt/format.h>

namespace {

const std::array<column_info, COLUMN_COUNT> COLUMNS = {{
    {"size_bytes", "", "size", 0},
    {"ratio", "", "ratio", 3},
    {"bits_per_byte", "", "bits/B", 3},
    {"overhead_percent", "", "over %", 2},
    {"encode_mb_s_median", "encode MB/s", "median", 1},
    {"encode_mb_s_best", "encode MB/s", "best", 1},
    {"decode_mb_s_median", "decode MB/s", "median", 1},
    {"decode_mb_s_best", "decode MB/s", "best", 1},
    {"encode_cycles_per_byte_median", "enc cycles/B", "median", 1},
    {"encode_cycles_per_byte_best", "enc cycles/B", "best", 1},
    {"decode_cycles_per_byte_median", "dec cycles/B", "median", 1},
    {"decode_cycles_per_byte_best", "dec cycles/B", "best", 1},
}};

using row_values = std::array<std::optional<double>, COLUMN_COUNT>;

void put_size(row_values& v, const input_result& r, double size) {
    v[COL_SIZE] = size;
    v[COL_RATIO] = compression_ratio(r.length, size);
    v[COL_BITS_PER_BYTE] = bits_per_byte(size, r.length);
}

// Encode columns from `enc`, decode columns from `dec`.
void put_speed(row_values& v, uint64_t length, const span_summary& enc, const span_summary& dec) {
    v[COL_ENCODE_MB_S] = speed_mb_s(length, enc.median_seconds);
    v[COL_ENCODE_MB_S_BEST] = speed_mb_s(length, enc.best_seconds);
    v[COL_DECODE_MB_S] = speed_mb_s(length, dec.median_seconds);
    v[COL_DECODE_MB_S_BEST] = speed_mb_s(length, dec.best_seconds);
    v[COL_ENCODE_CYCLES] = cycles_per_input_byte(length, enc.median_cycles);
    v[COL_ENCODE_CYCLES_BEST] = cycles_per_input_byte(length, enc.best_cycles);
    v[COL_DECODE_CYCLES] = cycles_per_input_byte(length, dec.median_cycles);
    v[COL_DECODE_CYCLES_BEST] = cycles_per_input_byte(length, dec.best_cycles);
}

void add_rows(const input_result& r, std::vector<report_row>& rows) {
    report_row entropy{r.name, row_kind::entropy, "entropy", {}};
    put_size(entropy.values, r, r.entropy_bytes);
    // The implied size of an input of one byte value is 0; its bits per byte
    // is still the entropy, 0.
    entropy.values[COL_BITS_PER_BYTE] = r.length != 0 ? std::optional<double>(r.entropy_bits_per_byte)
                                                      : std::nullopt;
    rows.push_back(entropy);

    report_row copy{r.name, row_kind::copy, "memcpy", {}};
    put_speed(copy.values, r.length, r.copy, r.copy);
    rows.push_back(copy);

    report_row model{r.name, row_kind::model, r.model.coder, {}};
    put_speed(model.values, r.length, r.model.encode, r.model.decode);
    rows.push_back(model);

    for (const coder_measurement& m : r.coders) {
        report_row row{r.name, row_kind::coder, m.coder, {}};
        const double size = static_cast<double>(m.container_bytes);
        put_size(row.values, r, size);
        row.values[COL_OVERHEAD] = overhead_percent(size, r.entropy_bytes);
        put_speed(row.values, r.length, m.encode, m.decode);
        rows.push_back(row);
    }
}

}  // namespace

const std::array<column_info, COLUMN_COUNT>& columns() { return COLUMNS; }

std::vector<report_row> report_rows(const bench_results& results) {
    std::vector<report_row> rows;
    for (const input_result& r : results.inputs) add_rows(r, rows);
    if (!results.inputs.empty()) add_rows(results.total, rows);
    return rows;
}

std::string format_cell(const report_row& row, column c) {
    const std::optional<double>& v = row.values[c];
    if (!v) return "-";
    return fmt::format("{:.{}f}", *v, COLUMNS[c].precision);
}

std::vector<std::string> report_legend(const bench_results& results) {
    std::vector<std::string> lines;
    const run_plan& p = results.plan;
    std::string runs = p.min_seconds > 0 ? fmt::format("timed runs until each direction took {:g} s", p.min_seconds)
                                         : fmt::format("{} timed runs", p.iterations);
    lines.push_back(fmt::format("{} after {} warm-up run{}; round trips {}", runs, p.warmup,
                                p.warmup == 1 ? "" : "s", p.verify ? "verified on every run" : "not verified"));
    lines.push_back(
        "size: the compressed file (4-byte header and payload); ratio: input / size; bits/B: 8 * size / input");
    lines.push_back("over %: size over the order-0 entropy size (below 0 where the adaptive model gains on "
                    "the whole input's frequencies, as on runs)");
    lines.push_back("MB/s: 10^6 input bytes a second; cycles/B: time-stamp counter cycles per input byte");
    lines.push_back("entropy: order-0 empirical entropy and implied size; memcpy: copying the input; "
                    "model: the model's loops with a coder that only counts intervals");
    lines.push_back(fmt::format("machine: {}; {}; {}", results.machine.cpu, results.machine.compiler,
                                results.machine.flags));
    return lines;
}
