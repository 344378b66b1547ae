// clrf_m: the clrf byte stage with full-product bounds. The interval is closed
// (low .. low + range, range + 1 values); a share runs from old low + A + 1 to
// old low + B, with A and B the 64-bit products of the count bounds and range
// divided by the total. Even a share starting at count 0 moves low up by 1.
// coder_get_freq changes nothing; coder_decode_update recomputes A and B.
#pragma once

#include <array>
#include <cstdint>

#include "CODER/clrf_byte_stage.h"
#include "CODER/total_divisor.h"
#include "CODER/coder_traits.h"
#include "MODEL/coder_interface.h"

// Decoder is the byte stage's decoder with a clamp rule; the program's is
// clrf_stage::decoder, which clamps where the encoder did.
template <class Decoder>
struct basic_clrf_m {
    static constexpr uint32_t max_overread = 0;
    static constexpr coder_family family = coder_family::pending_word;
    static constexpr bool seen_byte_loop = true;  // MODEL/coder_interface.h
    static constexpr std::array<uint32_t, 2> renorm_bounds{clrf_stage::RENORM_BELOW, clrf_stage::TWO_BYTES_BELOW};

    clrf_stage::encoder enc;
    Decoder dec;

    void coder_init_encoder() { enc.init(); }

    void coder_encode(uint32_t cum_freq, uint32_t freq, uint32_t tot_freq) {
        const total_divisor by_total(tot_freq);
        uint32_t a = by_total.share_bound(cum_freq, enc.range);
        uint32_t b = by_total.share_bound(cum_freq + freq, enc.range);
        enc.low += uint64_t{a} + 1;
        enc.range = b - (a + 1);
        if (enc.range < clrf_stage::RENORM_BELOW) enc.renormalise();
    }

    void coder_flush() { enc.flush(); }

    void coder_init_decoder() { dec.init(); }

    uint32_t coder_get_freq(uint32_t tot_freq) const {
        return static_cast<uint32_t>(uint64_t{dec.code} * tot_freq / dec.range);
    }

    void coder_decode_update(uint32_t cum_freq, uint32_t freq, uint32_t tot_freq) {
        decode_narrow<false>(cum_freq, freq, tot_freq);
        if (dec.range < clrf_stage::RENORM_BELOW) dec.renormalise();
    }

    // The same, the pass worked out from the range (MODEL/coder_interface.h):
    // a share is at least 8191 wide here.
    void coder_decode_update_spread(uint32_t cum_freq, uint32_t freq, uint32_t tot_freq) {
        decode_narrow<true>(cum_freq, freq, tot_freq);
        dec.renormalise_spread();
    }

    // CountsLast where the counts come from the search of the sums
    // (CODER/total_divisor.h).
    template <bool CountsLast>
    void decode_narrow(uint32_t cum_freq, uint32_t freq, uint32_t tot_freq) {
        const range_bounds<CountsLast> bound(tot_freq, dec.range);
        uint32_t a = bound.of(cum_freq);
        uint32_t b = bound.of(cum_freq + freq);
        dec.code -= a + 1;
        dec.low += a + 1;
        dec.range = b - (a + 1);
    }

    uint32_t output_reserve() const { return clrf_stage::OUTPUT_RESERVE; }

    // What the tests may see (CODER/coder_traits.h).
    coder_window window() const { return {enc.low & 0xFFFFFFFF, enc.range}; }
};

// The program's coder.
struct clrf_m : basic_clrf_m<clrf_stage::decoder> {
    static constexpr const char* name = "clrf_m";
    static constexpr coder_banner banner{"IOLIB/io_ramd", "CODER/clrf_m", "MODEL/o0c_v2a"};
};

static_assert(program_coder<clrf_m>);
