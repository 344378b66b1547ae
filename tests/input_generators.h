// Seeded generators of test inputs by kind and size.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tests/coder_harness.h"

enum class input_kind { text, executable, random, runs, all_values, least_likely };

const char* input_kind_name(input_kind k);

// Each next byte is the one the model finds least likely at that point: an
// unseen byte while the escape is the rarest choice, otherwise the seen byte
// with the smallest count. This maximises the coder's output per input byte.
bytes least_likely_bytes(size_t n);

// `n` bytes of `kind`, the same for the same seed.
bytes generate_input(input_kind kind, size_t n, uint32_t seed);
