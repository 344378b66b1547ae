// Generated inputs by kind, size and seed: the one source of made-up data for
// the tests, the bench's built-in set, perf and the fuzz seed corpus. Every
// kind but least_likely is made from seeded_words, so the same call gives the
// same bytes on every platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum class input_kind {
    text,          // words drawn by rank in lines, with sentence ends: English prose's shape
    skewed,        // byte values falling off exponentially from 0
    random,        // uniform bytes
    runs,          // runs of one byte value, 1 to 4096 long, most of them short
    executable,    // zeros, small integers, a few frequent opcodes and random bytes
    all_values,    // every value in turn, in a fixed order that is not rising
    least_likely,  // each next byte the one the model finds least likely (the seed is not used)
};

const char* input_kind_name(input_kind kind);

// `size` bytes of `kind`, the same for the same seed.
std::vector<uint8_t> generate_input(input_kind kind, size_t size, uint64_t seed);
