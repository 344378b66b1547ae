// JSON: the plan, the machine, and per input (and the total) the raw
// measurements with the derived figures beside them.
#include <nlohmann/json.hpp>

#include "bench/report.h"

namespace {

using nlohmann::json;

json optional_number(const std::optional<double>& v) { return v ? json(*v) : json(nullptr); }

json span_json(uint64_t length, const span_summary& s) {
    return {
        {"runs", s.runs},
        {"median_seconds", s.median_seconds},
        {"best_seconds", s.best_seconds},
        {"median_cycles", s.median_cycles},
        {"best_cycles", s.best_cycles},
        {"median_mb_s", optional_number(speed_mb_s(length, s.median_seconds))},
        {"best_mb_s", optional_number(speed_mb_s(length, s.best_seconds))},
        {"median_cycles_per_byte", optional_number(cycles_per_input_byte(length, s.median_cycles))},
        {"best_cycles_per_byte", optional_number(cycles_per_input_byte(length, s.best_cycles))},
    };
}

json input_json(const input_result& r) {
    json coders = json::array();
    for (const coder_measurement& m : r.coders) {
        const double size = static_cast<double>(m.container_bytes);
        coders.push_back({
            {"coder", m.coder},
            {"size_bytes", m.container_bytes},
            {"ratio", optional_number(compression_ratio(r.length, size))},
            {"bits_per_byte", optional_number(bits_per_byte(size, r.length))},
            {"overhead_percent", optional_number(overhead_percent(size, r.entropy_bytes))},
            {"encode", span_json(r.length, m.encode)},
            {"decode", span_json(r.length, m.decode)},
        });
    }
    return {
        {"input", r.name},
        {"length", r.length},
        {"entropy", {{"bits_per_byte", r.entropy_bits_per_byte}, {"size_bytes", r.entropy_bytes}}},
        {"memcpy", span_json(r.length, r.copy)},
        {"model", {{"intervals", r.model.intervals},
                   {"encode", span_json(r.length, r.model.encode)},
                   {"decode", span_json(r.length, r.model.decode)}}},
        {"coders", coders},
    };
}

}  // namespace

void write_json(std::ostream& out, const bench_results& results) {
    json inputs = json::array();
    for (const input_result& r : results.inputs) inputs.push_back(input_json(r));
    const run_plan& p = results.plan;
    json doc = {
        {"plan", {{"warmup", p.warmup},
                  {"iterations", p.min_seconds > 0 ? json(nullptr) : json(p.iterations)},
                  {"min_seconds", p.min_seconds > 0 ? json(p.min_seconds) : json(nullptr)},
                  {"verified", p.verify}}},
        {"machine", {{"cpu", results.machine.cpu},
                     {"compiler", results.machine.compiler},
                     {"flags", results.machine.flags}}},
        {"units", {{"size", "bytes of the compressed file: 4-byte header and payload"},
                   {"mb_s", "10^6 input bytes per second"},
                   {"cycles", "time-stamp counter cycles"}}},
        {"inputs", inputs},
        {"total", results.inputs.empty() ? json(nullptr) : input_json(results.total)},
    };
    out << doc.dump(2) << '\n';
}
