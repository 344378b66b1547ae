// vorkade: range coder with full-product bounds, a carry flag and held-back
// bytes.
//
// Traps and invariants:
// - A share runs from old low + q1 + 1 to old low + q2 (q1, q2 the 64-bit
//   products of the count bounds and range, divided by the total): even count
//   0 moves low up by 1.
// - An addition that passes 2^32 sets `carry`. At most one carry waits at a
//   time: right after it, low + range is below 2^32.
// - Output order: bytes written, then `cache`, then pending_ff bytes 0xFF,
//   then the four bytes of low spell the lower end; carry adds 1 just above
//   low. A carry turns cache into cache + 1 and the 0xFF bytes into 0x00.
// - The flush adds 1 to low, so every payload ends with the bytes of low + 1;
//   that +1 can itself pass 2^32 and set carry.
// - The first byte written is always 0x00 (the initial cache). The last cache
//   is never written. The decoder keeps its own low (the same values as the
//   encoder's, modulo 2^32) and reads exactly the payload.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "IOLIB/io_ramd.h"
#include "CODER/total_divisor.h"
#include "CODER/coder_traits.h"
#include "MODEL/coder_interface.h"

struct vorkade {
    static constexpr const char* name = "vorkade";
    static constexpr coder_banner banner{"io_ramd", "vorkade", "o0c_v2a"};
    static constexpr uint32_t RANGE_INIT = 0xFFFFFFFF;
    static constexpr uint32_t RENORM_BELOW = 0x01000000;  // shift while range < 2^24
    static constexpr uint32_t HOLD_FF_FROM = 0xFF000000;  // top byte 0xFF: wait for a carry
    static constexpr uint32_t FLUSH_SHIFTS = 5;           // and bytes read at the start
    static constexpr uint32_t max_overread = 0;
    static constexpr coder_family family = coder_family::carry_held_bytes;
    static constexpr std::array<uint32_t, 1> renorm_bounds{RENORM_BELOW};

    uint32_t low = 0;
    uint32_t range = RANGE_INIT;
    uint32_t carry = 0;
    uint32_t cache = 0;
    uint32_t pending_ff = 0;
    uint32_t code = 0;

    void shift_low() {
        if (carry != 0) {
            put_byte(static_cast<uint8_t>(cache + 1));
            carry = 0;
            for (; pending_ff != 0; --pending_ff) put_byte(0x00);
            cache = low >> 24;
        } else if (low >= HOLD_FF_FROM) {
            ++pending_ff;
        } else {
            put_byte(static_cast<uint8_t>(cache));
            for (; pending_ff != 0; --pending_ff) put_byte(0xFF);
            cache = low >> 24;
        }
        low <<= 8;
    }

    void coder_init_encoder() {
        low = 0;
        range = RANGE_INIT;
        carry = 0;
        cache = 0;
        pending_ff = 0;
    }

    void coder_encode(uint32_t cum_freq, uint32_t freq, uint32_t tot_freq) {
        const total_divisor by_total(tot_freq);
        uint32_t q1 = by_total.share_bound(cum_freq, range);
        uint32_t q2 = by_total.share_bound(cum_freq + freq, range);
        low += q1 + 1;
        if (low < q1 + 1) carry = 1;
        range = q2 - (q1 + 1);
        while (range < RENORM_BELOW) {
            range <<= 8;
            shift_low();
        }
    }

    void coder_flush() {
        low += 1;
        if (low == 0) carry = 1;
        for (uint32_t i = 0; i < FLUSH_SHIFTS; ++i) shift_low();
    }

    void coder_init_decoder() {
        code = 0;
        low = 0;
        range = RANGE_INIT;
        for (uint32_t i = 0; i < FLUSH_SHIFTS; ++i) code = (code << 8) | get_byte();
    }

    // At most 2^32 * 2048 / 2^24 on damaged data: fits in 32 bits.
    uint32_t coder_get_freq(uint32_t tot_freq) const {
        return static_cast<uint32_t>(uint64_t{code - low} * tot_freq / range);
    }

    void coder_decode_update(uint32_t cum_freq, uint32_t freq, uint32_t tot_freq) {
        decode_narrow<false>(cum_freq, freq, tot_freq);
        while (range < RENORM_BELOW) {
            code = (code << 8) | get_byte();
            low <<= 8;
            range <<= 8;
        }
    }

    // The same, the shifts worked out from the range (MODEL/coder_interface.h):
    // a share is at least 8191 wide, so range is at least 2^12 here and
    // takes one shift per whole byte of its leading zeros, at most two.
    void coder_decode_update_spread(uint32_t cum_freq, uint32_t freq, uint32_t tot_freq) {
        decode_narrow<true>(cum_freq, freq, tot_freq);
        const uint32_t shift = static_cast<uint32_t>(std::countl_zero(range)) / 8 * 8;
        code = (code << shift) | get_bytes(shift / 8);
        low <<= shift;
        range <<= shift;
    }

    // CountsLast where the counts come from the search of the sums
    // (CODER/total_divisor.h).
    template <bool CountsLast>
    void decode_narrow(uint32_t cum_freq, uint32_t freq, uint32_t tot_freq) {
        const range_bounds<CountsLast> bound(tot_freq, range);
        uint32_t q1 = bound.of(cum_freq);
        uint32_t q2 = bound.of(cum_freq + freq);
        low += q1 + 1;
        range = q2 - (q1 + 1);
    }

    // Held-back bytes, plus two renormalisations of at most two shifts
    // (a share is at least 8191 wide) and the five flush shifts.
    uint32_t output_reserve() const { return pending_ff + 1 + 2 * 2 + FLUSH_SHIFTS; }

    // What the tests may see (CODER/coder_traits.h).
    coder_window window() const { return {low + (uint64_t{carry} << 32), range}; }
    coder_held held() const { return {true, cache, pending_ff}; }
    // The flush writes the held-back bytes and four more with this added.
    uint64_t flush_sum() const { return uint64_t{low} + 1 + (uint64_t{carry} << 32); }
};

static_assert(program_coder<vorkade>);
