/*
 * Turns the results of a bench run into rows of optional numbers, cell texts, and lines of
 * explanation and warning. report_rows walks the inputs and then the total; for each, add_rows
 * builds the reference rows and the coder rows, and the put_ helpers fill the cells they have
 * figures for. A cell left unset stays an empty optional, which format_cell prints as a dash, so
 * that a missing figure does not pass for a zero. The column enum is the shared index: it places a
 * value in its row and picks its precision in COLUMNS. The total is read from the results, not
 * summed here.
 */
#include "bench/report_rows.h"

#include <fmt/format.h>

namespace {

using set = column_set;

// Indexed by the column enum, so the entries must stand in the enum's order. An entry added or
// moved here without the same change there puts later headings and precisions over the wrong
// values, and the compiler does not notice. Columns that share a group must stay neighbours, as
// one heading runs over them.
const std::array<column_info, COLUMN_COUNT> COLUMNS = {{
    {"size_bytes", set::size, "", "size", 0},
    {"ratio", set::size, "", "ratio", 3},
    {"bits_per_byte", set::size, "", "bits/B", 3},
    {"overhead_percent", set::size, "", "over %", 2},
    {"loss_bytes", set::loss, "loss over ideal", "bytes", 0},
    {"loss_bits", set::loss, "loss over ideal", "bits", 1},
    {"loss_ppm", set::loss, "loss over ideal", "ppm", 1},
    {"loss_fixed_bits", set::loss, "loss over ideal", "fixed", 1},
    {"loss_growing_ppm", set::loss, "loss over ideal", "grow ppm", 2},
    {"encode_mb_s_median", set::speed, "encode MB/s", "median", 1},
    {"encode_mb_s_best", set::speed, "encode MB/s", "best", 1},
    {"encode_spread_percent", set::speed, "encode MB/s", "mad%", 1},
    {"decode_mb_s_median", set::speed, "decode MB/s", "median", 1},
    {"decode_mb_s_best", set::speed, "decode MB/s", "best", 1},
    {"decode_spread_percent", set::speed, "decode MB/s", "mad%", 1},
    {"encode_cycles_per_byte_median", set::cycles, "enc cycles/B", "median", 1},
    {"encode_cycles_per_byte_best", set::cycles, "enc cycles/B", "best", 1},
    {"decode_cycles_per_byte_median", set::cycles, "dec cycles/B", "median", 1},
    {"decode_cycles_per_byte_best", set::cycles, "dec cycles/B", "best", 1},
    {"alone_encode_cycles_per_interval", set::alone, "alone enc", "cyc/int", 1},
    {"alone_encode_spread_percent", set::alone, "alone enc", "mad%", 1},
    {"alone_decode_cycles_per_interval", set::alone, "alone dec", "cyc/int", 1},
    {"alone_decode_spread_percent", set::alone, "alone dec", "mad%", 1},
    {"alone_encode_mb_s", set::alone, "alone MB/s", "enc", 1},
    {"alone_decode_mb_s", set::alone, "alone MB/s", "dec", 1},
    {"cold_encode_mb_s", set::cold, "cold MB/s", "enc", 1},
    {"cold_decode_mb_s", set::cold, "cold MB/s", "dec", 1},
    {"cold_encode_over_warm", set::cold, "cold/warm", "enc", 2},
    {"cold_decode_over_warm", set::cold, "cold/warm", "dec", 2},
    {"cold_encode_faults", set::cold, "faults/run", "enc", 0},
    {"cold_decode_faults", set::cold, "faults/run", "dec", 0},
    {"state_bytes", set::memory, "memory, bytes", "state", 0},
    {"encode_peak_bytes", set::memory, "memory, bytes", "peak enc", 0},
    {"decode_peak_bytes", set::memory, "memory, bytes", "peak dec", 0},
}};

// Indexed by column_set, so the order is that of the enum; a new set needs its name here and a
// larger array size, here and in the header.
const std::array<const char*, 7> SET_NAMES = {"size", "loss", "speed", "cycles", "alone", "cold", "memory"};

using row_values = std::array<std::optional<double>, COLUMN_COUNT>;

// The size is a double because the entropy row passes an implied size that need not be whole
// bytes. An input of 1000 bytes and a size of 250 give ratio 4 and 2 bits per byte.
void put_size(row_values& v, const input_result& r, double size) {
    v[COL_SIZE] = size;
    v[COL_RATIO] = compression_ratio(r.length, size);
    v[COL_BITS_PER_BYTE] = bits_per_byte(size, r.length);
}

// Encode columns from `enc`, decode columns from `dec`.
void put_speed(row_values& v, uint64_t length, const span_summary& enc, const span_summary& dec) {
    // Speeds and cycles need no test here: speed_mb_s and cycles_per_input_byte return an empty
    // optional for a time or count of 0, and that leaves the cell empty.
    v[COL_ENCODE_MB_S] = speed_mb_s(length, enc.median_seconds);
    v[COL_ENCODE_MB_S_BEST] = speed_mb_s(length, enc.best_seconds);
    v[COL_DECODE_MB_S] = speed_mb_s(length, dec.median_seconds);
    v[COL_DECODE_MB_S_BEST] = speed_mb_s(length, dec.best_seconds);
    v[COL_ENCODE_CYCLES] = cycles_per_input_byte(length, enc.median_cycles);
    v[COL_ENCODE_CYCLES_BEST] = cycles_per_input_byte(length, enc.best_cycles);
    v[COL_DECODE_CYCLES] = cycles_per_input_byte(length, dec.median_cycles);
    v[COL_DECODE_CYCLES_BEST] = cycles_per_input_byte(length, dec.best_cycles);
    // spread_percent gives a plain number, not an optional, so the test for runs is what keeps the
    // cell empty when nothing was timed.
    if (enc.runs != 0) v[COL_ENCODE_SPREAD] = spread_percent(enc);
    if (dec.runs != 0) v[COL_DECODE_SPREAD] = spread_percent(dec);
}

// Cycles are divided by the input's intervals, not its bytes, since the coder alone works on
// intervals; the MB/s still refer to the input bytes, so they compare with the warm speeds.
void put_alone(row_values& v, const input_result& r, const coder_measurement& m) {
    v[COL_ALONE_ENCODE_CYCLES] = cycles_per_interval(r.intervals, m.alone_encode.median_cycles);
    v[COL_ALONE_DECODE_CYCLES] = cycles_per_interval(r.intervals, m.alone_decode.median_cycles);
    if (m.alone_encode.runs != 0) v[COL_ALONE_ENCODE_SPREAD] = spread_percent(m.alone_encode);
    if (m.alone_decode.runs != 0) v[COL_ALONE_DECODE_SPREAD] = spread_percent(m.alone_decode);
    v[COL_ALONE_ENCODE_MB_S] = speed_mb_s(r.length, m.alone_encode.median_seconds);
    v[COL_ALONE_DECODE_MB_S] = speed_mb_s(r.length, m.alone_decode.median_seconds);
}

// Speeds as a program runs, and over the warm rows' (below 1: slower).
void put_cold(row_values& v, const input_result& r, const coder_measurement& m) {
    v[COL_COLD_ENCODE_MB_S] = speed_mb_s(r.length, m.cold_encode.median_seconds);
    v[COL_COLD_DECODE_MB_S] = speed_mb_s(r.length, m.cold_decode.median_seconds);
    // The length cancels out of the two speeds, so their ratio is warm time over cold time. A warm
    // median of 0.010 s and a cold one of 0.0125 s give 0.80. The test avoids a division by zero
    // when there was no cold run.
    if (m.cold_encode.median_seconds > 0) v[COL_COLD_ENCODE_RATIO] = m.encode.median_seconds / m.cold_encode.median_seconds;
    if (m.cold_decode.median_seconds > 0) v[COL_COLD_DECODE_RATIO] = m.decode.median_seconds / m.cold_decode.median_seconds;
    // A count of 0 faults is a real result and prints as 0; only the number of runs tells it from
    // a span that was not timed.
    if (m.cold_encode.runs != 0) v[COL_COLD_ENCODE_FAULTS] = m.cold_encode_faults;
    if (m.cold_decode.runs != 0) v[COL_COLD_DECODE_FAULTS] = m.cold_decode_faults;
}

// Parts per million compare a coder file by file; the total's ppm would
// weigh the inputs by size and is left out.
void put_loss(row_values& v, const input_result& r, const coder_measurement& m, bool total) {
    // Both losses are signed, and a coder that beats the ideal's size shows a negative figure.
    v[COL_LOSS_BYTES] = static_cast<double>(loss_bytes(m.container_bytes, r.ideal_bits));
    v[COL_LOSS_BITS] = loss_bits(m.container_bytes, r.ideal_bits);
    v[COL_LOSS_FIXED] = m.loss.fixed_bits;
    if (!total) {
        // For the total these two cells stay unset and print as a dash. The growing part could not
        // be had anyway: add_measurement sums the fixed bits but not the slopes.
        v[COL_LOSS_PPM] = loss_ppm(m.container_bytes, r.ideal_bits);
        v[COL_LOSS_GROWING_PPM] = growing_loss_ppm(m.loss, r.intervals, r.ideal_bits);
    }
}

// Appends the rows of one input, or of the total, in a fixed order: entropy, ideal, memcpy, model,
// then the coders in the order of r.coders. Every row carries r.name, so rows can be told apart
// without their position.
void add_rows(const input_result& r, bool total, std::vector<report_row>& rows) {
    report_row entropy{r.name, row_kind::entropy, "entropy", {}};
    put_size(entropy.values, r, r.entropy_bytes);
    // The implied size of an input of one byte value is 0; its bits per byte
    // is still the entropy, 0.
    entropy.values[COL_BITS_PER_BYTE] = r.length != 0 ? std::optional<double>(r.entropy_bits_per_byte)
                                                      : std::nullopt;
    rows.push_back(entropy);

    report_row ideal{r.name, row_kind::ideal, "ideal", {}};
    // Here the size is in whole bytes with the header, unlike the entropy row's, so that it can be
    // set directly against a coder's container.
    put_size(ideal.values, r, static_cast<double>(ideal_container_bytes(r.ideal_bits)));
    // Set apart from put_size because the overhead is measured against the entropy size: the
    // entropy row itself has none, while the ideal and the coders do.
    ideal.values[COL_OVERHEAD] = overhead_percent(static_cast<double>(ideal_container_bytes(r.ideal_bits)),
                                                  r.entropy_bytes);
    rows.push_back(ideal);

    report_row copy{r.name, row_kind::copy, "memcpy", {}};
    // A copy has no two directions, so the one summary fills both the encode and the decode
    // columns with the same figures.
    put_speed(copy.values, r.length, r.copy, r.copy);
    rows.push_back(copy);

    report_row model{r.name, row_kind::model, r.model.coder, {}};
    // Only speed and cycles: the model's loops run with a coder that just counts, so there is no
    // container to give a size or a loss.
    put_speed(model.values, r.length, r.model.encode, r.model.decode);
    rows.push_back(model);

    for (const coder_measurement& m : r.coders) {
        report_row row{r.name, row_kind::coder, m.coder, {}};
        // The size counts the header too, as the ideal's does; the put_ helpers below each fill
        // their own columns, so their order does not matter.
        const double size = static_cast<double>(m.container_bytes);
        put_size(row.values, r, size);
        row.values[COL_OVERHEAD] = overhead_percent(size, r.entropy_bytes);
        put_loss(row.values, r, m, total);
        put_speed(row.values, r.length, m.encode, m.decode);
        put_alone(row.values, r, m);
        put_cold(row.values, r, m);
        row.values[COL_STATE_BYTES] = static_cast<double>(m.memory.state_bytes);
        // The peaks describe a cold run's buffers, so without cold runs in that direction the cell
        // stays empty. The state size above does not depend on any run.
        if (m.cold_encode.runs != 0) row.values[COL_ENCODE_PEAK_BYTES] = static_cast<double>(m.memory.encode_peak_bytes);
        if (m.cold_decode.runs != 0) row.values[COL_DECODE_PEAK_BYTES] = static_cast<double>(m.memory.decode_peak_bytes);
        rows.push_back(row);
    }
}

// A line when the load average at the start or the end of the run was above
// half the processors.
std::vector<std::string> machine_warnings(const machine_facts& m) {
    // Divided as a double, so that an odd count keeps its half: 5 processors give a limit of 2.5.
    // A load of exactly the limit does not warn.
    const double busy = m.processors / 2.0;
    const auto above = [&](const std::optional<double>& load) { return load && *load > busy; };
    // With an unknown processor count of 0 the limit would be 0 and nearly any load would warn, so
    // that case returns first. A load that was not read counts as not above.
    if (m.processors == 0 || (!above(m.load_start) && !above(m.load_end))) return {};
    // One high load is enough for the warning, so the other may be missing and still has to be
    // printed.
    const auto shown = [](const std::optional<double>& load) { return load ? fmt::format("{:.2f}", *load) : "unknown"; };
    return {fmt::format("warning: a busy machine: load average {} at the start, {} at the end, on {} processors; "
                        "figures drift, compare with care",
                        shown(m.load_start), shown(m.load_end), m.processors)};
}

}  // namespace

const std::array<column_info, COLUMN_COUNT>& columns() { return COLUMNS; }

const std::array<const char*, 7>& column_set_names() { return SET_NAMES; }

// The total's rows come last, and only when there is at least one input; an empty run gives no
// rows at all. The flag passed to add_rows is what drops the ppm cells of the total.
std::vector<report_row> report_rows(const bench_results& results) {
    std::vector<report_row> rows;
    for (const input_result& r : results.inputs) add_rows(r, false, rows);
    if (!results.inputs.empty()) add_rows(results.total, true, rows);
    return rows;
}

// The precision is itself an argument of the format: 3.14159 in a column of precision 2 gives
// 3.14. The column indexes the row and COLUMNS alike, so COLUMN_COUNT is not a valid argument.
std::string format_cell(const report_row& row, column c) {
    const std::optional<double>& v = row.values[c];
    if (!v) return "-";
    return fmt::format("{:.{}f}", *v, COLUMNS[c].precision);
}

std::vector<std::string> report_legend(const bench_results& results) {
    std::vector<std::string> lines;
    const run_plan& p = results.plan;
    // A minimum time takes precedence: when it is above 0 the number of iterations is not
    // mentioned.
    std::string runs = p.min_seconds > 0 ? fmt::format("timed runs until each direction took {:g} s", p.min_seconds)
                                         : fmt::format("{} timed runs", p.iterations);
    // The choice tests interleave first, so rounds_across_inputs has a say only in an interleaved
    // run. Ten iterations, one warm-up, neither interleaved nor verified, read: 10 timed runs
    // after 1 warm-up run, each coder's back to back; round trips not verified.
    lines.push_back(fmt::format("{} after {} warm-up run{}, {}; round trips {}", runs, p.warmup,
                                p.warmup == 1 ? "" : "s",
                                !p.interleave                 ? "each coder's back to back"
                                : results.rounds_across_inputs ? "interleaved in rounds across the inputs and coders"
                                                               : "interleaved in rounds across each input's coders",
                                p.verify ? "verified on every run" : "not verified"));
    // From here to the line on entropy, memcpy and model the text is fixed. It explains how the
    // columns are computed, so a change to a formula in bench/results.cpp or to a column's meaning
    // needs a change here.
    lines.push_back(
        "size: the compressed file (4-byte header and payload); ratio: input / size; bits/B: 8 * size / input");
    lines.push_back("over %: size over the order-0 entropy size (below 0 where the adaptive model gains on "
                    "the whole input's frequencies)");
    lines.push_back("ideal: the information content of the model's intervals, sum of log2(tot / freq), as a "
                    "container (bytes rounded up, header)");
    lines.push_back("loss over ideal: size less the ideal's; payload bits less the ideal bits, in ppm of the ideal "
                    "(per input: ppm do not add up)");
    lines.push_back("fixed, grow ppm: a line fitted to the loss at 64 ends of the stream: bits at no interval "
                    "(start, flush, rounding), the rest in ppm");
    lines.push_back("MB/s: 10^6 input bytes a second; cycles/B: time-stamp counter cycles per input byte; "
                    "mad%: median absolute deviation, % of median");
    lines.push_back("alone: the coder on the recorded intervals without the model (bytes checked against its "
                    "payload): cycles per interval");
    lines.push_back("cold: as a program runs, the source read from a file into fresh buffers inside the span; "
                    "cold/warm: speed over the warm rows'");
    lines.push_back("entropy: order-0 empirical entropy and implied size; memcpy: copying the input; "
                    "model: the loops with a coder that only counts");
    lines.push_back(fmt::format("memory: the coder's state; peak: a cold run's buffers, the model's tables ({} B "
                                "encoding, {} decoding) and the coder",
                                results.model_bytes.encode_bytes, results.model_bytes.decode_bytes));
    const machine_facts& m = results.machine;
    // A negative pinned_cpu stands for no pinning, as CPU 0 is a valid choice.
    lines.push_back(fmt::format("machine: {}; TSC {:.3f} GHz; {}; {}; {}", m.cpu, m.tsc_hz / 1e9,
                                m.pinned_cpu < 0 ? "not pinned" : fmt::format("pinned to CPU {}", m.pinned_cpu),
                                m.compiler, m.flags));
    // These facts are strings where empty means not found, while the loads are optionals; hence
    // two helpers for the same word.
    const auto known = [](const std::string& s) { return s.empty() ? std::string("unknown") : s; };
    const auto load = [](const std::optional<double>& l) { return l ? fmt::format("{:.2f}", *l) : "unknown"; };
    lines.push_back(fmt::format("state: kernel {}; microcode {}; governor {}; boost {}", known(m.kernel),
                                known(m.microcode), known(m.governor), known(m.boost)));
    // Bytes are divided by 2^20: 52428800 bytes print as 50.0 MiB.
    lines.push_back(fmt::format("load average {} at the start, {} at the end, on {} processors; peak resident {:.1f} MiB",
                                load(m.load_start), load(m.load_end), m.processors,
                                static_cast<double>(m.peak_resident_bytes) / (1 << 20)));
    return lines;
}

std::vector<std::string> spread_warnings(const bench_results& results) {
    std::vector<std::string> lines = machine_warnings(results.machine);
    // Appends to the lines captured by reference, so the warnings come out in the order of the
    // calls below. A spread equal to the limit passes without a warning.
    auto check = [&](const std::string& input, const std::string& what, const span_summary& s) {
        const double spread = spread_percent(s);
        if (spread <= SPREAD_WARNING_PERCENT) return;
        lines.push_back(fmt::format("warning: {} {}: the runs scatter by {:.1f} % of the median (over {:g} %); "
                                    "try more runs, --cpu",
                                    input, what, spread, SPREAD_WARNING_PERCENT));
    };
    // A round spans every input: the total's rounds are the run's, each
    // input's its share of them.
    auto check_rounds = [&](const input_result& r) {
        // The spread is empty with fewer than two rounds, and then there is nothing to compare.
        // Without interleaving, run k of one measurement was not taken near run k of another, so
        // the factors say nothing about a round and are not reported.
        const std::optional<double> rounds = round_spread_percent(round_factors(r));
        if (results.plan.interleave && rounds && *rounds > SPREAD_WARNING_PERCENT) {
            lines.push_back(fmt::format("warning: {}: the machine's speed moved by {:.1f} % between rounds (over {:g} %); "
                                        "a busy or drifting machine",
                                        r.name, *rounds, SPREAD_WARNING_PERCENT));
        }
    };
    // The total goes through the round check only; the scatter of single measurements is checked
    // per input, where a warning can name the input to run again.
    if (!results.inputs.empty()) check_rounds(results.total);
    for (const input_result& r : results.inputs) {
        check_rounds(r);
        check(r.name, "memcpy", r.copy);
        check(r.name, "model encode", r.model.encode);
        check(r.name, "model decode", r.model.decode);
        for (const coder_measurement& m : r.coders) {
            check(r.name, m.coder + " encode", m.encode);
            check(r.name, m.coder + " decode", m.decode);
            check(r.name, m.coder + " alone encode", m.alone_encode);
            check(r.name, m.coder + " alone decode", m.alone_decode);
            check(r.name, m.coder + " cold encode", m.cold_encode);
            check(r.name, m.coder + " cold decode", m.cold_decode);
        }
    }
    return lines;
}
