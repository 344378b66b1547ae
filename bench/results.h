// What a bench run found, per input and over all inputs, and the figures
// derived from it for every output format.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench/measure.h"

struct input_result {
    std::string name;
    uint64_t length = 0;
    double entropy_bits_per_byte = 0;
    double entropy_bytes = 0;  // implied size: entropy * length / 8
    span_summary copy;         // memcpy of the input
    coder_measurement model;   // the loops with the model_only coder
    std::vector<coder_measurement> coders;
};

struct machine_facts {
    std::string cpu;
    std::string compiler;
    std::string flags;
};

struct bench_results {
    std::vector<input_result> inputs;
    input_result total;  // sums over the inputs; valid when inputs is not empty
    run_plan plan;
    machine_facts machine;
};

// The total over `inputs`: lengths, sizes, implied sizes and the timings
// (medians and bests) summed, so speeds are total bytes over total time.
input_result total_of(const std::vector<input_result>& inputs);

// Derived figures; empty where they do not exist (an empty input, an input
// of zero entropy, no timed run).
std::optional<double> compression_ratio(uint64_t length, double size);  // length / size
std::optional<double> bits_per_byte(double size, uint64_t length);      // 8 * size / length
std::optional<double> overhead_percent(double size, double entropy_size);
std::optional<double> speed_mb_s(uint64_t length, double seconds);
std::optional<double> cycles_per_input_byte(uint64_t length, double cycles);
