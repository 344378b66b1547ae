#include "bench/entropy.h"

#include <cmath>

double order0_entropy(const uint8_t* data, size_t len) {
    if (len == 0) return 0.0;
    uint64_t counts[256] = {};
    for (size_t i = 0; i < len; ++i) ++counts[data[i]];
    // sum c log2(n / c) / n, so that a single value gives exactly 0.
    const double n = static_cast<double>(len);
    double bits = 0.0;
    for (uint64_t c : counts) {
        if (c != 0) bits += static_cast<double>(c) * std::log2(n / static_cast<double>(c));
    }
    return bits / n;
}

double entropy_bytes(double bits_per_byte, uint64_t len) {
    return bits_per_byte * static_cast<double>(len) / 8.0;
}
