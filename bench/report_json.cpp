// JSON: the plan, the machine, and per input (and the total) the raw
// measurements with the derived figures beside them.
#include "bench/report_json.h"

#include "bench/report.h"
#include "bench/report_rows.h"

namespace {

using nlohmann::json;

// Writes null for a figure that does not exist, so that a reader can tell it from a measured 0.
json optional_number(const std::optional<double>& v) { return v ? json(*v) : json(nullptr); }

json text_or_null(const std::string& s) { return s.empty() ? json(nullptr) : json(s); }

// length is the input's size in bytes, the base of the MB/s and per-byte figures. Without runs the
// spread is null. Each run's own seconds and cycles go out beside the summary, because a
// comparison with a saved run tests the runs' times, not just their medians. The library reads the
// braces as an object only while every entry is a pair that starts with a string; one entry of
// another shape would turn the whole into an array.
json span_json(uint64_t length, const span_summary& s) {
    return {
        {"runs", s.runs},
        {"median_seconds", s.median_seconds},
        {"best_seconds", s.best_seconds},
        {"median_cycles", s.median_cycles},
        {"best_cycles", s.best_cycles},
        {"mad_seconds", s.mad_seconds},
        {"spread_percent", s.runs != 0 ? json(spread_percent(s)) : json(nullptr)},
        {"median_mb_s", optional_number(speed_mb_s(length, s.median_seconds))},
        {"best_mb_s", optional_number(speed_mb_s(length, s.best_seconds))},
        {"median_cycles_per_byte", optional_number(cycles_per_input_byte(length, s.median_cycles))},
        {"best_cycles_per_byte", optional_number(cycles_per_input_byte(length, s.best_cycles))},
        {"seconds", s.seconds},
        {"cycles", s.cycles},
    };
}

// The coder alone works through recorded intervals, not bytes, so its cycles are also given per
// interval, over the length of the model's stream. The keys are added to span_json's object, whose
// per-byte figures can still be set beside those of the full runs.
json alone_json(const input_result& r, const span_summary& s) {
    json j = span_json(r.length, s);
    j["median_cycles_per_interval"] = optional_number(cycles_per_interval(r.intervals, s.median_cycles));
    j["best_cycles_per_interval"] = optional_number(cycles_per_interval(r.intervals, s.best_cycles));
    return j;
}

// The faults are an argument of their own because coder_measurement stores them beside the span,
// not in it; the caller must pass the span and the faults of the same direction.
json cold_json(const input_result& r, const span_summary& s, double faults) {
    json j = span_json(r.length, s);
    j["page_faults_per_run"] = faults;
    return j;
}

// ppm are left out of the total: they compare a coder file by file.
json input_json(const input_result& r, bool total) {
    // Made an array outright: a default json is null, and an input without coders would then be
    // written as null instead of [].
    json coders = json::array();
    for (const coder_measurement& m : r.coders) {
        const double size = static_cast<double>(m.container_bytes);
        // In the total, growing_bits_per_interval is null as well as the two ppm, while the loss
        // in bytes and bits and fixed_bits are still written. The keys stay in place, so a reader
        // finds the same shape in an input and in the total.
        coders.push_back({
            {"coder", m.coder},
            {"size_bytes", m.container_bytes},
            {"ratio", optional_number(compression_ratio(r.length, size))},
            {"bits_per_byte", optional_number(bits_per_byte(size, r.length))},
            {"overhead_percent", optional_number(overhead_percent(size, r.entropy_bytes))},
            {"loss", {{"bytes", loss_bytes(m.container_bytes, r.ideal_bits)},
                      {"bits", loss_bits(m.container_bytes, r.ideal_bits)},
                      {"ppm", total ? json(nullptr) : optional_number(loss_ppm(m.container_bytes, r.ideal_bits))},
                      {"fixed_bits", m.loss.fixed_bits},
                      {"growing_bits_per_interval", total ? json(nullptr) : json(m.loss.growing_bits_per_interval)},
                      {"growing_ppm", total ? json(nullptr)
                                            : optional_number(growing_loss_ppm(m.loss, r.intervals, r.ideal_bits))}}},
            {"encode", span_json(r.length, m.encode)},
            {"decode", span_json(r.length, m.decode)},
            {"alone", {{"encode", alone_json(r, m.alone_encode)}, {"decode", alone_json(r, m.alone_decode)}}},
            {"cold", {{"encode", cold_json(r, m.cold_encode, m.cold_encode_faults)},
                      {"decode", cold_json(r, m.cold_decode, m.cold_decode_faults)}}},
            {"memory", {{"state_bytes", m.memory.state_bytes},
                        {"encode_peak_bytes", m.memory.encode_peak_bytes},
                        {"decode_peak_bytes", m.memory.decode_peak_bytes}}},
        });
    }
    // The model gets intervals and times but no size or loss, as its container is the header
    // alone. The outer intervals is the length of the recorded stream, the model's own is what its
    // coder counted in an encode run.
    return {
        {"input", r.name},
        {"length", r.length},
        {"entropy", {{"bits_per_byte", r.entropy_bits_per_byte}, {"size_bytes", r.entropy_bytes}}},
        {"intervals", r.intervals},
        {"ideal", {{"bits", r.ideal_bits}, {"size_bytes", ideal_container_bytes(r.ideal_bits)}}},
        {"memcpy", span_json(r.length, r.copy)},
        {"model", {{"intervals", r.model.intervals},
                   {"encode", span_json(r.length, r.model.encode)},
                   {"decode", span_json(r.length, r.model.decode)}}},
        {"coders", coders},
        {"rounds", {{"factors", round_factors(r)},
                    {"spread_percent", optional_number(round_spread_percent(round_factors(r)))}}},
    };
}

}  // namespace

// Builds the whole document in memory and writes nothing. nlohmann::json keeps an object's keys
// sorted, so the order of the entries below is not the order in the output; arrays such as the
// inputs keep theirs.
json results_json(const bench_results& results) {
    json inputs = json::array();
    for (const input_result& r : results.inputs) inputs.push_back(input_json(r, false));
    const run_plan& p = results.plan;
    // What did not apply or is not known becomes null. Exactly one of iterations and min_seconds
    // is a number: with --min-time 2, iterations is null although p.iterations still holds its
    // default 5. Processor 0 is a real one, so only a negative pinned_cpu becomes null, whereas 0
    // resident bytes stands for unknown. The total is null without inputs, because its record is
    // valid only when there are some.
    json doc = {
        {"plan", {{"warmup", p.warmup},
                  {"iterations", p.min_seconds > 0 ? json(nullptr) : json(p.iterations)},
                  {"min_seconds", p.min_seconds > 0 ? json(p.min_seconds) : json(nullptr)},
                  {"verified", p.verify},
                  {"interleaved", p.interleave},
                  {"interleaved_rounds", !p.interleave     ? json(nullptr)
                             : results.rounds_across_inputs ? json("across the inputs")
                                                            : json("within each input")}}},
        {"machine", {{"cpu", results.machine.cpu},
                     {"tsc_hz", results.machine.tsc_hz},
                     {"pinned_cpu", results.machine.pinned_cpu < 0 ? json(nullptr) : json(results.machine.pinned_cpu)},
                     {"compiler", results.machine.compiler},
                     {"flags", results.machine.flags},
                     {"model_width", {{"encode", results.machine.encode_width}, {"decode", results.machine.decode_width}}},
                     {"kernel", text_or_null(results.machine.kernel)},
                     {"microcode", text_or_null(results.machine.microcode)},
                     {"governor", text_or_null(results.machine.governor)},
                     {"boost", text_or_null(results.machine.boost)},
                     {"processors", results.machine.processors},
                     {"load_average", {{"start", optional_number(results.machine.load_start)},
                                       {"end", optional_number(results.machine.load_end)}}},
                     {"peak_resident_bytes", results.machine.peak_resident_bytes == 0
                                                 ? json(nullptr) : json(results.machine.peak_resident_bytes)}}},
        {"model_memory", {{"encode_bytes", results.model_bytes.encode_bytes}, {"decode_bytes", results.model_bytes.decode_bytes}}},
        {"units", {{"size", "bytes of the compressed file: 4-byte header and payload"},
                   {"mb_s", "10^6 input bytes per second"},
                   {"ideal", "sum of log2(tot / freq) over the model's intervals, in bits; as a container rounded up "
                             "to bytes with the header"},
                   {"loss", "size over the ideal: bytes of the container, bits of the payload, ppm of the ideal bits"},
                   {"alone", "the coder without the model on the recorded intervals"},
                   {"cold", "as a program runs: the source read from a file into fresh buffers inside the span"},
                   {"spread_percent", "median absolute deviation of the runs' seconds, percent of the median"},
                   {"seconds", "each timed run's seconds (and cycles), in the order made; a total's summed run by run"},
                   {"cycles", "time-stamp counter cycles"},
                   {"rounds", "per round, the median of the runs' times over their measurements' medians; the "
                              "slowest round over the fastest (in an interleaved run, the machine's drift)"},
                   {"memory", "bytes: the coder's state; a cold run's buffers (source with its tail, output as "
                              "allocated), the model's tables and the coder, as a program holds them"}}},
        {"inputs", inputs},
        {"total", results.inputs.empty() ? json(nullptr) : input_json(results.total, true)},
        {"warnings", spread_warnings(results)},
    };
    return doc;
}

// dump(2) makes the complete text, indented by two spaces, before anything goes to out. It throws
// if a string, an input's name included, is not valid UTF-8, and it writes a number that is not
// finite as null.
void write_json(std::ostream& out, const bench_results& results) { out << results_json(results).dump(2) << '\n'; }
