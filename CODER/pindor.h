// pindor: bitwise arithmetic coder over 31-bit inclusive bounds.
//
// Traps and invariants:
// - low and high are both inclusive and stay below 2^31. After every
//   operation either low < QUARTER <= HALF <= high, or
//   low < HALF <= THREE_QUARTERS <= high, so high - low + 1 > QUARTER and any
//   total up to QUARTER gives every count at least one value.
// - Narrowing computes high first, then low, both from the old low, with
//   64-bit products (range may be 0x80000000).
// - When the interval straddles the middle too closely, a pending bit is
//   counted; it goes out inverted behind the next settled bit.
// - Bits are packed least significant bit first: the first bit coded is bit 0
//   of the first byte.
// - The flush settles one more bit plus the pending ones and always writes the
//   last byte, even when that byte is empty (then 0x00).
// - The decoder starts by reading 31 bits (four bytes, the top bit of the
//   fourth kept back) and may ask for up to 4 bytes past a complete payload;
//   their values never change the result.
#pragma once

#include <cstdint>

#include "IOLIB/io_ramd.h"
#include "MODEL/coder_interface.h"

struct pindor {
    static constexpr uint32_t TOP = 0x7FFFFFFF;             // 2^31 - 1, initial high
    static constexpr uint32_t THREE_QUARTERS = 0x60000000;
    static constexpr uint32_t HALF = 0x40000000;
    static constexpr uint32_t QUARTER = 0x20000000;
    static constexpr uint32_t CODE_BITS = 31;
    static constexpr uint32_t max_overread = 4;

    uint32_t low = 0;
    uint32_t high = TOP;
    uint32_t code = 0;          // decoder: the 31 payload bits in view
    uint32_t pending_bits = 0;  // encoder: bits owed, opposite of the next one
    uint8_t bit_buffer = 0;     // encoder: byte being filled; decoder: bits left of the input byte
    uint8_t bit_mask = 1;       // encoder: one-hot position of the next output bit
    uint8_t bits_left = 0;      // decoder: bits still in bit_buffer

    void narrow(uint32_t cum_freq, uint32_t freq, uint32_t tot_freq) {
        uint64_t range = uint64_t{high} - low + 1;
        high = low + static_cast<uint32_t>(range * (cum_freq + freq) / tot_freq) - 1;
        low = low + static_cast<uint32_t>(range * cum_freq / tot_freq);
    }

    void put_bit(uint32_t bit) {
        if (bit != 0) bit_buffer = static_cast<uint8_t>(bit_buffer + bit_mask);
        bit_mask = static_cast<uint8_t>(bit_mask << 1);
        if (bit_mask == 0) {
            put_byte(bit_buffer);
            bit_buffer = 0;
            bit_mask = 1;
        }
    }

    void emit_bit(uint32_t bit) {
        put_bit(bit);
        for (; pending_bits != 0; --pending_bits) put_bit(1 - bit);
    }

    uint32_t get_bit() {
        if (bits_left == 0) {
            bit_buffer = get_byte();
            bits_left = 8;
        }
        uint32_t bit = bit_buffer & 1u;
        bit_buffer = static_cast<uint8_t>(bit_buffer >> 1);
        --bits_left;
        return bit;
    }

    void coder_init_encoder() {
        low = 0;
        high = TOP;
        pending_bits = 0;
        bit_buffer = 0;
        bit_mask = 1;
    }

    void coder_encode(uint32_t cum_freq, uint32_t freq, uint32_t tot_freq) {
        narrow(cum_freq, freq, tot_freq);
        for (;;) {
            if (high < HALF) {
                emit_bit(0);
            } else if (low >= HALF) {
                emit_bit(1);
                low -= HALF;
                high -= HALF;
            } else if (low >= QUARTER && high < THREE_QUARTERS) {
                ++pending_bits;
                low -= QUARTER;
                high -= QUARTER;
            } else {
                return;
            }
            low = 2 * low;
            high = 2 * high + 1;
        }
    }

    void coder_flush() {
        ++pending_bits;
        emit_bit(low < QUARTER ? 0 : 1);
        put_byte(bit_buffer);
    }

    void coder_init_decoder() {
        low = 0;
        high = TOP;
        bits_left = 0;
        code = 0;
        for (uint32_t i = 0; i < CODE_BITS; ++i) code = 2 * code + get_bit();
    }

    uint32_t coder_get_freq(uint32_t tot_freq) const {
        uint64_t range = uint64_t{high} - low + 1;
        return static_cast<uint32_t>((uint64_t{code - low + 1} * tot_freq - 1) / range);
    }

    void coder_decode_update(uint32_t cum_freq, uint32_t freq, uint32_t tot_freq) {
        narrow(cum_freq, freq, tot_freq);
        for (;;) {
            if (high < HALF) {
                // the settled bit is 0: nothing to take away
            } else if (low >= HALF) {
                code -= HALF;
                low -= HALF;
                high -= HALF;
            } else if (low >= QUARTER && high < THREE_QUARTERS) {
                code -= QUARTER;
                low -= QUARTER;
                high -= QUARTER;
            } else {
                return;
            }
            low = 2 * low;
            high = 2 * high + 1;
            code = 2 * code + get_bit();
        }
    }

    // An interval of p = freq/tot_freq doubles the width at most
    // 2 + log2(1/p) times, so one input byte (escape of at least 1/2048, then
    // an index of 1/257) settles at most 23 bits; the flush adds the pending
    // bits, two more and the partial byte.
    uint32_t output_reserve() const { return (pending_bits + 23 + 2) / 8 + 2; }
};

static_assert(order0_coder<pindor>);
