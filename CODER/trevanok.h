// trevanok: range coder with divide-first bounds and a 33-bit low.
//
// Traps and invariants:
// - r = range / total first; a share is [cum * r, (cum + freq) * r); the rest
//   of range above total * r belongs to no symbol. A cum_freq of 0 leaves low
//   unchanged.
// - low is held in a 64-bit signed field: bits 0..31 are the window, bit 32 the
//   carry out of it. No higher bit is ever set (each shift drops bit 32 with
//   the top byte), so the sign never matters.
// - shift_low holds a top byte 0xFF back (pending_ff) unless a carry is set;
//   written bytes get the carry added: cache + c, then 0xFF + c for each held
//   0xFF (0x00 with a carry).
// - The flush shifts the final low out five times with nothing added; the
//   first byte written is always 0x00 and the last cache is never written.
// - The decoder keeps no low: code is the coded value minus the lower end.
//   coder_get_freq (or coder_scale) leaves r in range for the
//   coder_decode_update (or coder_decode_bounds) that follows; the pair must
//   not be split. Between a renormalisation and the next division range may
//   be held unshifted (coder_decode_bounds_spread).
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "IOLIB/io_ramd.h"
#include "CODER/coder_traits.h"
#include "CODER/total_divisor.h"
#include "MODEL/coder_interface.h"

struct trevanok {
    static constexpr const char* name = "trevanok";
    static constexpr coder_banner banner{"IOLIB/io_ramd", "CODER/trevanok", "MODEL/o0c_v2a"};
    static constexpr uint32_t RANGE_INIT = 0xFFFFFFFF;
    static constexpr uint32_t RENORM_BELOW = 0x01000000;  // shift while range < 2^24
    static constexpr uint64_t TOP_BYTE_FF = 0xFF000000;   // low XOR this <= 0x00FFFFFF:
    static constexpr uint64_t LOW_BITS_24 = 0x00FFFFFF;   //   no carry and top byte 0xFF
    static constexpr uint32_t FLUSH_SHIFTS = 5;           // and bytes read at the start
    static constexpr uint32_t max_overread = 0;
    static constexpr bool bmi_decode_loop = true;  // MODEL/coder_interface.h
    static constexpr bool cold_encode_paths = true;  // MODEL/coder_interface.h
    static constexpr bool seen_byte_loop = true;  // MODEL/coder_interface.h
    static constexpr coder_family family = coder_family::carry_held_bytes;
    static constexpr std::array<uint32_t, 1> renorm_bounds{RENORM_BELOW};

    int64_t low = 0;
    uint32_t range = RANGE_INIT;
    uint32_t cache = 0;
    uint32_t pending_ff = 0;
    uint32_t code = 0;

    void shift_low() {
        uint64_t window = static_cast<uint64_t>(low);
        if ((window ^ TOP_BYTE_FF) > LOW_BITS_24) {
            uint32_t c = static_cast<uint32_t>(window >> 32);
            put_byte(static_cast<uint8_t>(cache + c));
            for (; pending_ff != 0; --pending_ff) put_byte(static_cast<uint8_t>(0xFF + c));
            cache = static_cast<uint32_t>(window >> 24) & 0xFF;
        } else {
            ++pending_ff;
        }
        low = static_cast<int64_t>((window << 8) & 0xFFFFFFFF);
    }

    void coder_init_encoder() {
        low = 0;
        range = RANGE_INIT;
        cache = 0;
        pending_ff = 0;
    }

    void coder_encode(uint32_t cum_freq, uint32_t freq, uint32_t tot_freq) {
        uint32_t r = range / tot_freq;
        low += cum_freq * r;  // cum * r < range: fits in 32 bits
        range = freq * r;
        while (range < RENORM_BELOW) {
            shift_low();
            range <<= 8;
        }
    }

    void coder_flush() {
        for (uint32_t i = 0; i < FLUSH_SHIFTS; ++i) shift_low();
    }

    void coder_init_decoder() {
        code = 0;
        for (uint32_t i = 0; i < FLUSH_SHIFTS; ++i) code = (code << 8) | get_byte();
        range = RANGE_INIT;
    }

    uint32_t coder_get_freq(uint32_t tot_freq) {
        coder_scale(tot_freq);
        return coder_count(tot_freq);
    }

    void coder_decode_update(uint32_t cum_freq, uint32_t freq, uint32_t /*tot_freq*/) {
        code -= cum_freq * range;
        range *= freq;
        renormalise_decoder<false>();
    }

    // The search by products (MODEL/coder_interface.h). Where it takes the
    // running sums (the second forms, spread_scaled_decoder) the shift of
    // range is left to the next division, which takes it last
    // (total_divisor::quotient_of_shifted): the product runs while the
    // leading zeros are counted. Where one byte dominates, range is shifted
    // at once, as the plain product then measured faster; range below 2^24
    // there is a shift left by the other form.
    coder_scaled coder_scale(uint32_t tot_freq) {
        if (range < RENORM_BELOW) [[unlikely]] return coder_scale_spread(tot_freq);
        range = total_divisor(tot_freq).quotient_of(range);
        return {range, code};
    }
    coder_scaled coder_scale_spread(uint32_t tot_freq) {
        range = total_divisor(tot_freq).quotient_of_shifted(range, renormalise_short(range));
        return {range, code};
    }
    uint32_t coder_count(uint32_t /*tot_freq*/) const { return code / range; }
    void coder_decode_bounds(uint32_t lo, uint32_t hi) {
        code -= lo;
        range = hi - lo;
        renormalise_decoder<false>();
    }
    void coder_decode_bounds_spread(uint32_t lo, uint32_t hi) {
        code -= lo;
        range = hi - lo;
        renormalise_decoder<true>();
    }

    // The bytes the loop "while range < 2^24, take one" would take: one per
    // whole byte of leading zeros of range (a range with its top bit at t
    // needs ceil((24 - t) / 8) = floor((31 - t) / 8)). Worked out without a
    // branch, which would mispredict from byte to byte; at most three for
    // any range (two, as a share is at least 2^24 / 2048 wide). Deferred:
    // range itself is left for the next division to shift.
    template <bool Deferred>
    void renormalise_decoder() {
        const uint32_t zeros = static_cast<uint32_t>(std::countl_zero(range | 1));
        code = (code << (zeros & 24)) | get_bytes(zeros / 8);
        if constexpr (!Deferred) range <<= zeros & 24;
    }
    // 24 less the shift a range left unshifted still needs.
    static uint32_t renormalise_short(uint32_t range) {
        return ~static_cast<uint32_t>(std::countl_zero(range | 1)) & 24;
    }

    // Held-back bytes, plus two renormalisations of at most two shifts
    // (a share is at least 8192 wide) and the five flush shifts.
    uint32_t output_reserve() const { return pending_ff + 1 + 2 * 2 + FLUSH_SHIFTS; }

    // What the tests may see (CODER/coder_traits.h).
    coder_window window() const { return {static_cast<uint64_t>(low), range}; }
    coder_held held() const { return {true, cache, pending_ff}; }
    // The flush writes the held-back bytes and four more with this added.
    uint64_t flush_sum() const { return static_cast<uint64_t>(low); }
};

static_assert(program_coder<trevanok>);
