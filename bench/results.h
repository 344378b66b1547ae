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
    uint64_t intervals = 0;    // the model's interval stream: its length
    double ideal_bits = 0;     // and its information content, sum of log2(tot / freq)
    span_summary copy;         // memcpy of the input
    coder_measurement model;   // the loops with the model_only coder
    std::vector<coder_measurement> coders;
};

struct machine_facts {
    std::string cpu;     // the processor's name, and its family and model numbers
    double tsc_hz = 0;   // the time-stamp counter's rate, measured against the clock
    int pinned_cpu = -1;  // the processor the bench ran on (--cpu); -1: any
    std::string compiler;
    std::string flags;
    unsigned encode_width = 0;  // bits of the model's vector steps each loop took (model_width.h)
    unsigned decode_width = 0;
    // Empty where the system does not say.
    std::string kernel;
    std::string microcode;
    std::string governor;  // the pinned processor's (else processor 0's) frequency governor
    std::string boost;     // "on", "off"
    unsigned processors = 0;             // online
    std::optional<double> load_start;    // load average over a minute, at the start
    std::optional<double> load_end;      // and at the end
    uint64_t peak_resident_bytes = 0;    // the process's, at the end; 0: unknown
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

// How fast the machine ran in each round of an interleaved run: per round,
// the median over the input's warm measurements of a run's time over that
// measurement's median (1: as usual; 1.1: 10 % slower), for the rounds every
// measurement has. The spread is the slowest round over the fastest, less
// 1, in percent; empty without two rounds.
std::vector<double> round_factors(const input_result& r);
std::optional<double> round_spread_percent(const std::vector<double>& factors);

// Derived figures; empty where they do not exist (an empty input, an input
// of zero entropy, no timed run).
std::optional<double> compression_ratio(uint64_t length, double size);  // length / size
std::optional<double> bits_per_byte(double size, uint64_t length);      // 8 * size / length
std::optional<double> overhead_percent(double size, double entropy_size);
std::optional<double> speed_mb_s(uint64_t length, double seconds);
std::optional<double> cycles_per_input_byte(uint64_t length, double cycles);
std::optional<double> cycles_per_interval(uint64_t intervals, double cycles);

// The ideal as a container: the payload rounded up to whole bytes, and the
// header, so that it compares with a coder's size.
uint64_t ideal_container_bytes(double ideal_bits);
// A coder's loss over the ideal code for the same intervals: its container
// less ideal_container_bytes, and its payload in bits less the ideal bits.
int64_t loss_bytes(uint64_t container_bytes, double ideal_bits);
double loss_bits(uint64_t container_bytes, double ideal_bits);
// The loss in bits in parts per million of the ideal; empty for an ideal of
// 0 bits (an empty input, a single byte).
std::optional<double> loss_ppm(uint64_t container_bytes, double ideal_bits);
// The part of the loss that grows with the intervals, over the whole stream,
// in ppm of the ideal.
std::optional<double> growing_loss_ppm(const loss_split& loss, uint64_t intervals, double ideal_bits);
