// kolm_lb: range coder with a deferred carry.
//
// Traps and invariants:
// - One division per interval (r = range / total); low is 32 bits and may wrap
//   past 2^32: the carry is dropped there and shows later as a top byte 0x00.
// - Renormalisation steps one byte when the top bytes of low and low + range
//   agree (the byte is settled and goes out) or when range < RANGE_BOTTOM
//   (the byte is held back). range is never cut down to avoid a carry.
// - Held-back bytes: cache (the first, as it was before any carry) and
//   pending_bytes in all. The interval then straddles 2^32, so the top byte
//   that settles them is 0xFF (no carry: cache, then 0xFF bytes) or 0x00 (a
//   carry: cache + 1, then 0x00 bytes).
// - The flush writes the held-back bytes, then the four bytes of low.
// - The decoder works on code - low, needs no carry, reads exactly the payload
//   and checks its counts: a count at or above the total lies in the part of
//   range that no symbol owns, so the input is corrupt. Between its
//   renormalisation and the next division its range is held unshifted
//   (range_shift_short).
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "IOLIB/io_ramd.h"
#include "CODER/coder_traits.h"
#include "CODER/total_divisor.h"
#include "MODEL/coder_interface.h"
#include "MODEL/corrupt_input.h"

struct kolm_lb {
    static constexpr const char* name = "kolm_lb";
    static constexpr coder_banner banner{"io_ramd", "kolm_lb", "o0c_v2a"};
    static constexpr uint32_t RANGE_TOP = 0x01000000;     // top bytes agree below this XOR
    static constexpr uint32_t RANGE_BOTTOM = 0x00010000;  // smallest range kept
    static constexpr uint32_t RANGE_INIT = 0xFFFFFFFF;
    static constexpr uint32_t CODE_BYTES = 4;  // bytes of low flushed, of code read first
    static constexpr uint32_t max_overread = 0;
    static constexpr bool bmi_decode_loop = true;  // MODEL/coder_interface.h
    static constexpr bool seen_byte_loop = true;  // MODEL/coder_interface.h
    static constexpr coder_family family = coder_family::deferred_carry;
    // Below RANGE_BOTTOM a byte is held back where the top bytes differ.
    static constexpr std::array<uint32_t, 1> renorm_bounds{RANGE_BOTTOM};
    static constexpr bool checks_counts = true;

    uint32_t low = 0;
    uint32_t code = 0;
    uint32_t range = RANGE_INIT;
    uint32_t pending_bytes = 0;
    // The decoder's range is range << (24 - range_shift_short): the shift of
    // its renormalisation waits for the next division, which takes it last
    // (total_divisor::quotient_of_shifted). It shares its byte with the
    // encoder's cache: a member of its own had GCC allocate the registers of
    // the encode loop anew.
    union {
        uint8_t cache = 0;
        uint8_t range_shift_short;
    };

    bool top_byte_settled() const { return top_byte_settled(range); }
    bool top_byte_settled(uint32_t width) const { return (low ^ (low + width)) < RANGE_TOP; }

    void coder_init_encoder() {
        low = 0;
        range = RANGE_INIT;
        pending_bytes = 0;
    }

    void coder_encode(uint32_t cum_freq, uint32_t freq, uint32_t tot_freq) {
        uint32_t r = range / tot_freq;
        low += cum_freq * r;
        range = freq * r;
        for (;;) {
            if (top_byte_settled()) {
                uint8_t t = static_cast<uint8_t>(low >> 24);
                if (pending_bytes != 0) {
                    put_byte(static_cast<uint8_t>(t + cache + 1));
                    for (; pending_bytes > 1; --pending_bytes) put_byte(t);
                    pending_bytes = 0;
                }
                put_byte(t);
            } else if (range < RANGE_BOTTOM) {
                if (pending_bytes == 0) cache = static_cast<uint8_t>(low >> 24);
                ++pending_bytes;
            } else {
                return;
            }
            range <<= 8;
            low <<= 8;
        }
    }

    void coder_flush() {
        if (pending_bytes != 0) {
            put_byte(cache);
            for (; pending_bytes > 1; --pending_bytes) put_byte(static_cast<uint8_t>(low >> 24));
            pending_bytes = 0;
        }
        for (uint32_t i = 0; i < CODE_BYTES; ++i) {
            put_byte(static_cast<uint8_t>(low >> 24));
            low <<= 8;
        }
    }

    void coder_init_decoder() {
        low = 0;
        code = 0;
        pending_bytes = 0;
        range = RANGE_INIT;
        range_shift_short = 24;
        for (uint32_t i = 0; i < CODE_BYTES; ++i) code = (code << 8) | get_byte();
    }

    uint32_t coder_get_freq(uint32_t tot_freq) {
        coder_scale(tot_freq);
        return coder_count(tot_freq);
    }

    void coder_decode_update(uint32_t cum_freq, uint32_t freq, uint32_t /*tot_freq*/) {
        low += cum_freq * range;
        range *= freq;
        renormalise_decoder<false>();
    }

    // The search by products (MODEL/coder_interface.h). The model searches
    // only below the escape, where no count reaches the total; elsewhere it
    // takes coder_count, which checks. Where it takes the running sums (the
    // second forms, spread_scaled_decoder) the shift of range is left to the
    // next division; where one byte dominates range is shifted at once, as
    // the plain product then measured faster.
    coder_scaled coder_scale(uint32_t tot_freq) {
        if (range_shift_short != 24) [[unlikely]] return coder_scale_spread(tot_freq);
        range = total_divisor(tot_freq).quotient_of(range);
        return {range, code - low};
    }
    coder_scaled coder_scale_spread(uint32_t tot_freq) {
        range = total_divisor(tot_freq).quotient_of_shifted(range, range_shift_short);
        range_shift_short = 24;
        return {range, code - low};
    }
    uint32_t coder_count(uint32_t tot_freq) const {
        uint32_t count = (code - low) / range;
        if (count >= tot_freq) raise_corrupt_input();
        return count;
    }
    void coder_decode_bounds(uint32_t lo, uint32_t hi) {
        low += lo;
        range = hi - lo;
        renormalise_decoder<false>();
    }
    void coder_decode_bounds_spread(uint32_t lo, uint32_t hi) {
        low += lo;
        range = hi - lo;
        renormalise_decoder<true>();
    }

    // The loop steps while the top bytes of low and low + range agree or
    // range < RANGE_BOTTOM. After i steps those top bytes are byte 3 - i of
    // low ^ (low + range), so it certainly takes as many steps as that XOR
    // has whole leading zero bytes. Those are taken at once, without a branch
    // per byte (at most three: a share is at least 32 wide, so the XOR has a
    // bit set at 5 or above; the count is masked to whole bytes below 32
    // rather than taken of the XOR | 1, one step less on the chain); the loop
    // then takes what is left, which is nothing in nearly every case. The
    // steps range alone needs to reach 2^16 are left to the loop too: they
    // come only where the top bytes differ while range is that small (a byte
    // held back), and counting them beside the XOR's, with the larger of the
    // two taken, put three more steps on the chain of every interval.
    // Deferred: the shift of range itself is left to the next division
    // (range_shift_short) where the loop takes nothing; where it takes more,
    // range is shifted here.
    template <bool Deferred>
    void renormalise_decoder() {
        const uint32_t zeros = static_cast<uint32_t>(std::countl_zero(low ^ (low + range)));
        const uint32_t shift = zeros & 24;
        code = (code << shift) | get_bytes(shift / 8);
        low <<= shift;
        const uint32_t shifted = range << shift;
        if (top_byte_settled(shifted) || shifted < RANGE_BOTTOM) [[unlikely]] {
            range = shifted;
            range_shift_short = 24;
            while (top_byte_settled() || range < RANGE_BOTTOM) {
                code = (code << 8) | get_byte();
                range <<= 8;
                low <<= 8;
            }
        } else if constexpr (Deferred) {
            range_shift_short = ~zeros & 24;
        } else {
            range = shifted;
        }
    }

    // Held-back bytes, plus two renormalisations of at most three steps (a
    // share is at least 32 wide) and the four flush bytes.
    uint32_t output_reserve() const { return pending_bytes + 2 * 3 + CODE_BYTES; }

    // What the tests may see (CODER/coder_traits.h).
    coder_window window() const { return {low, range}; }
    coder_held held() const { return {pending_bytes != 0, cache, pending_bytes == 0 ? 0 : pending_bytes - 1}; }
};

static_assert(program_coder<kolm_lb>);
