// The figures derived from what a bench run found (bench/records.h), for
// every output format: the total, the rounds, ratios, speeds and losses.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "bench/records.h"

// The total over `inputs`: lengths, sizes, implied sizes and the timings
// (medians and bests) summed, so speeds are total bytes over total time.
input_result total_of(const std::vector<input_result>& inputs);

// How fast the machine ran in each round of an interleaved run: per round,
// the median over the input's warm measurements of a run's time over that
// measurement's median (1: as usual; 1.1: 10 % slower), for the rounds every
// measurement has. A round spans every input: the total's factors, its runs
// summed over the inputs run by run, are the whole round's. The spread is the slowest round over the fastest, less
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
