// A seeded sequence of 64-bit words (splitmix64): the same on every platform
// and library, unlike the standard distributions, so that the generated
// inputs are the same bytes everywhere.
#pragma once

#include <cstdint>

struct seeded_words {
    uint64_t state;
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    // Uniform in [0, n).
    uint32_t below(uint32_t n) { return static_cast<uint32_t>(unit() * n); }
};
