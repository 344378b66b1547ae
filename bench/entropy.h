// The order-0 empirical entropy of a buffer: the size that a coder with the
// buffer's own byte frequencies, known in advance, could not beat.
#pragma once

#include <cstddef>
#include <cstdint>

// Bits per byte, -sum p(b) log2 p(b) over the byte values of the buffer;
// 0 for an empty buffer or a buffer of one byte value.
double order0_entropy(const uint8_t* data, size_t len);

// The implied size in bytes: entropy times length, in bits, over 8.
double entropy_bytes(double bits_per_byte, uint64_t len);
