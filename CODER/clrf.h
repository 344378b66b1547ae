// clrf: range coder with a pending word and an all-ones clamp; intervals are
// narrowed divide-first (r = range / total, then counts times r; the rest of
// range above total * r belongs to no symbol). The byte stage, with its traps,
// is in clrf_byte_stage.h.
//
// The decoder's coder_get_freq (or coder_scale) leaves r in range for the
// coder_decode_update (or coder_decode_bounds) that follows; the pair must
// not be split.
#pragma once

#include <array>
#include <cstdint>

#include "CODER/clrf_byte_stage.h"
#include "CODER/coder_traits.h"
#include "CODER/total_divisor.h"
#include "MODEL/coder_interface.h"

// Decoder is the byte stage's decoder with a clamp rule; the program's is
// clrf_stage::decoder, which clamps where the encoder did.
template <class Decoder>
struct basic_clrf {
    static constexpr uint32_t max_overread = 0;
    static constexpr coder_family family = coder_family::pending_word;
    static constexpr bool seen_byte_loop = true;  // MODEL/coder_interface.h
    static constexpr bool front_lanes_when_found = true;  // MODEL/coder_interface.h
    static constexpr std::array<uint32_t, 2> renorm_bounds{clrf_stage::RENORM_BELOW, clrf_stage::TWO_BYTES_BELOW};

    clrf_stage::encoder enc;
    Decoder dec;

    void coder_init_encoder() { enc.init(); }

    void coder_encode(uint32_t cum_freq, uint32_t freq, uint32_t tot_freq) {
        uint32_t r = enc.range / tot_freq;
        enc.low += cum_freq * r;  // cum * r < range: fits in 32 bits
        enc.range = freq * r;
        if (enc.range < clrf_stage::RENORM_BELOW) enc.renormalise();
    }

    void coder_flush() { enc.flush(); }

    void coder_init_decoder() { dec.init(); }

    uint32_t coder_get_freq(uint32_t tot_freq) {
        coder_scale(tot_freq);
        return coder_count(tot_freq);
    }

    void coder_decode_update(uint32_t cum_freq, uint32_t freq, uint32_t /*tot_freq*/) {
        uint32_t start = cum_freq * dec.range;
        dec.code -= start;
        dec.low += start;
        dec.range *= freq;
        if (dec.range < clrf_stage::RENORM_BELOW) dec.renormalise();
    }

    // The search by products (MODEL/coder_interface.h). The clamp stays in
    // the byte stage's renormalisation, which every form of the update runs.
    // Where the search takes the running sums the bounds renormalise by the
    // pass worked out from the range (spread_scaled_decoder): a share is at
    // least 2^24 / 2048 = 2^13 wide, where that pass is exact.
    coder_scaled coder_scale(uint32_t tot_freq) {
        dec.range = total_divisor(tot_freq).quotient_of(dec.range);
        return {dec.range, dec.code};
    }
    uint32_t coder_count(uint32_t /*tot_freq*/) const { return dec.code / dec.range; }
    void coder_decode_bounds(uint32_t lo, uint32_t hi) {
        dec.code -= lo;
        dec.low += lo;
        dec.range = hi - lo;
        if (dec.range < clrf_stage::RENORM_BELOW) dec.renormalise();
    }
    void coder_decode_bounds_spread(uint32_t lo, uint32_t hi) {
        dec.code -= lo;
        dec.low += lo;
        dec.range = hi - lo;
        dec.renormalise_spread();
    }

    uint32_t output_reserve() const { return clrf_stage::OUTPUT_RESERVE; }

    // What the tests may see (CODER/coder_traits.h).
    coder_window window() const { return {enc.low & 0xFFFFFFFF, enc.range}; }
};

// The program's coder.
struct clrf : basic_clrf<clrf_stage::decoder> {
    static constexpr const char* name = "clrf";
    static constexpr coder_banner banner{"IOLIB/io_ramd", "CODER/clrf", "MODEL/o0c_v2a"};
};

static_assert(program_coder<clrf>);
