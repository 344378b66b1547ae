/*
 * Sums the inputs' results into a total and derives the figures that the reports print. total_of
 * adds up raw quantities, such as bytes, bits and times, and the small functions below derive
 * ratios from them afterwards, so a ratio for the total comes from sums, not from an average of
 * ratios. Functions that return an optional use the empty one where a divisor would be 0, and
 * callers can store it straight in a cell.
 */
#include "bench/results.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "container/container_format.h"

namespace {

// Adds one input's measurement to the running total of the same coder. The name and the state size
// are overwritten each time, so the last input's stay.
void add_measurement(coder_measurement& total, const coder_measurement& part) {
    total.coder = part.coder;
    total.container_bytes += part.container_bytes;
    total.intervals += part.intervals;
    add_summary(total.encode, part.encode);
    add_summary(total.decode, part.decode);
    add_summary(total.alone_encode, part.alone_encode);
    add_summary(total.alone_decode, part.alone_decode);
    add_summary(total.cold_encode, part.cold_encode);
    add_summary(total.cold_decode, part.cold_decode);
    total.cold_encode_faults += part.cold_encode_faults;
    total.cold_decode_faults += part.cold_decode_faults;
    total.loss.fixed_bits += part.loss.fixed_bits;  // each input pays it; the slopes do not add up
    // One input is in memory at a time: the run's peak is the largest input's.
    total.memory.state_bytes = part.memory.state_bytes;
    // Peaks of 3 MiB and 5 MiB give 5 MiB, not 8.
    total.memory.encode_peak_bytes = std::max(total.memory.encode_peak_bytes, part.memory.encode_peak_bytes);
    total.memory.decode_peak_bytes = std::max(total.memory.decode_peak_bytes, part.memory.decode_peak_bytes);
}

}  // namespace

// Coders are matched by their place in the list, not by name, so every input must list them in the
// same order. Without inputs the result is just the name.
input_result total_of(const std::vector<input_result>& inputs) {
    input_result total;
    total.name = "total";
    if (inputs.empty()) return total;
    total.coders.resize(inputs.front().coders.size());
    for (const input_result& r : inputs) {
        total.length += r.length;
        total.entropy_bytes += r.entropy_bytes;
        total.intervals += r.intervals;
        total.ideal_bits += r.ideal_bits;
        add_summary(total.copy, r.copy);
        add_measurement(total.model, r.model);
        // The second bound covers an input with more coders than the first: the extra ones are
        // left out of the total.
        for (size_t i = 0; i < r.coders.size() && i < total.coders.size(); ++i) {
            add_measurement(total.coders[i], r.coders[i]);
        }
    }
    // Over several inputs this is the bits per byte of the implied sizes taken
    // together, each input with its own frequencies.
    if (total.length != 0) {
        // Sizes of 100 bytes for an input of 1000 and 1500 for one of 3000 give 8 * 1600 / 4000 =
        // 3.2, where a plain average of 0.8 and 4.0 would give 2.4.
        total.entropy_bits_per_byte = 8.0 * total.entropy_bytes / static_cast<double>(total.length);
    }
    return total;
}

std::vector<double> round_factors(const input_result& r) {
    // Pointers into r, which outlives them; the loop must take m by reference, or they would point
    // at a dead copy. Cold spans are left out.
    std::vector<const span_summary*> spans = {&r.copy, &r.model.encode, &r.model.decode};
    for (const coder_measurement& m : r.coders) {
        for (const span_summary* s : {&m.encode, &m.decode, &m.alone_encode, &m.alone_decode}) spans.push_back(s);
    }
    size_t rounds = SIZE_MAX;
    for (const span_summary* s : spans) rounds = std::min(rounds, s->seconds.size());
    std::vector<double> factors;
    for (size_t k = 0; k < rounds; ++k) {
        std::vector<double> ratios;
        for (const span_summary* s : spans) {
            // A median of 0 marks a measurement that cannot be a divisor.
            if (s->median_seconds > 0) ratios.push_back(s->seconds[k] / s->median_seconds);
        }
        if (ratios.empty()) return {};
        // The median keeps one disturbed measurement from marking the whole round: ratios 1.1, 1.1
        // and 1.5 give 1.1.
        factors.push_back(median(std::move(ratios)));
    }
    return factors;
}

std::optional<double> round_spread_percent(const std::vector<double>& factors) {
    if (factors.size() < 2) return std::nullopt;
    const auto [low, high] = std::minmax_element(factors.begin(), factors.end());
    // Factors from 0.95 to 1.14 give 20 %.
    return (*high / *low - 1) * 100;
}

std::optional<double> compression_ratio(uint64_t length, double size) {
    if (size <= 0 || length == 0) return std::nullopt;
    return static_cast<double>(length) / size;
}

std::optional<double> bits_per_byte(double size, uint64_t length) {
    if (length == 0) return std::nullopt;
    return 8.0 * size / static_cast<double>(length);
}

// Negative when the size is below the entropy size: 95 against 100 gives -5.
std::optional<double> overhead_percent(double size, double entropy_size) {
    if (entropy_size <= 0) return std::nullopt;
    return (size / entropy_size - 1.0) * 100.0;
}

std::optional<double> speed_mb_s(uint64_t length, double seconds) {
    if (seconds <= 0) return std::nullopt;
    return megabytes_per_second(length, seconds);
}

std::optional<double> cycles_per_input_byte(uint64_t length, double cycles) {
    if (length == 0 || cycles <= 0) return std::nullopt;
    return cycles_per_byte(length, cycles);
}

std::optional<double> cycles_per_interval(uint64_t intervals, double cycles) {
    if (intervals == 0 || cycles <= 0) return std::nullopt;
    return cycles / static_cast<double>(intervals);
}

uint64_t ideal_container_bytes(double ideal_bits) {
    return static_cast<uint64_t>(std::ceil(ideal_bits / 8)) + HEADER_BYTES;
}

int64_t loss_bytes(uint64_t container_bytes, double ideal_bits) {
    // Both sides are made signed before subtracting, so a container smaller than the ideal's gives
    // a negative loss, not a wrapped one.
    return static_cast<int64_t>(container_bytes) - static_cast<int64_t>(ideal_container_bytes(ideal_bits));
}

double loss_bits(uint64_t container_bytes, double ideal_bits) {
    // The container must hold at least the header, as this subtraction is unsigned. With a 4-byte
    // header, 130 bytes against 1001 ideal bits lose 1008 - 1001 = 7 bits, though loss_bytes gives
    // 0.
    return 8.0 * static_cast<double>(container_bytes - HEADER_BYTES) - ideal_bits;
}

std::optional<double> loss_ppm(uint64_t container_bytes, double ideal_bits) {
    if (ideal_bits <= 0) return std::nullopt;
    return loss_bits(container_bytes, ideal_bits) / ideal_bits * 1e6;
}

std::optional<double> growing_loss_ppm(const loss_split& loss, uint64_t intervals, double ideal_bits) {
    if (ideal_bits <= 0) return std::nullopt;
    // A slope of 0.001 bits over 1000000 intervals is 1000 bits; against 4000000 ideal bits, 250
    // ppm.
    return loss.growing_bits_per_interval * static_cast<double>(intervals) / ideal_bits * 1e6;
}
