// The container's format: the uncompressed length, 4 bytes little-endian,
// then the coder's payload.
#pragma once

#include <cstdint>

// The container's header: the uncompressed length, 4 bytes little-endian.
constexpr uint32_t HEADER_BYTES = 4;

// The room an encoding starts with. The model codes no byte in more than 11
// bits (no count falls below 1 of a total of at most 2048) and a new byte in
// at most 20, so one and a half times the input plus a fixed allowance for
// the header, the escapes and the flush leaves a wide margin for the coders'
// rounding (the worst input known takes 1.16 times its length); out_stream
// grows should a coder ever need more. Less than twice the input, it lets a
// 32-bit address space hold larger inputs.
constexpr uint32_t encode_capacity(uint32_t length) { return length + length / 2 + 4096; }

// Puts the header for `length` into out_stream.
void write_header(uint32_t length);
// Reads the header from in_stream; false when the source is too short to
// hold one.
bool read_header(uint32_t& length);
