// The decoder's search by products, for a coder that hands the model its
// scale (scaled_decoder, MODEL/coder_interface.h): the first entry j whose
// running sum S = freq[0 ..= j] has S * r > code, which is the entry whose
// running sum passes floor(code / r), found without that division.
//
// Every product fits in 32 bits: the search runs only for a code below
// r times the sum of the seen entries, no running sum passes that sum, and
// the coder's total times r is at most its range. The running sums and the
// choice between them and the walk are model_front_sums'; only the compare
// differs:
// - 256-bit: the 32 sums widened to 32-bit lanes (off the chain: the sums
//   are there before r), multiplied by r, compared unsigned, a mask of each
//   vector's lanes.
// - 128-bit: no 32-bit lane product in SSE2, so each product is made of
//   16-bit halves: with r = rh * 2^16 + rl, the low half of S * r is the low
//   half of S * rl, and its high half is the high half of S * rl plus S * rh
//   (modulo 2^16 both; exact since the product is below 2^32). S * r > code
//   when its high half passes code's, or equals it and its low half passes.
// - scalar, and where one byte dominates: the walk, comparing S * r; past
//   the front, where the walk is long, the walk by code / r.
#pragma once

#include <bit>
#include <cstdint>

#include "MODEL/coder_interface.h"
#include "MODEL/model_front_sums.h"
#include "MODEL/model_scan.h"
#include "MODEL/model_table.h"
#include "MODEL/model_vector.h"

// The entry found and r times the running sums before and through it: the
// interval's bounds in the coder's units.
struct model_bounds {
    uint32_t j;
    uint32_t lo;
    uint32_t hi;
};

// From entry j whose running sum is hi, on entry by entry.
inline model_bounds model_find_scaled_from(const order0_model& m, uint32_t j, uint32_t hi, coder_scaled s) {
    while (hi * s.r <= s.code) hi += m.freq[++j];
    return {j, (hi - m.freq[j]) * s.r, hi * s.r};
}

#if defined(TALVORN_MODEL_SSE2)
// The same walk by the quotient: floor(code / r) >= S exactly when
// code >= S * r. Past the front, on flat data, the walk is long, and one
// division before it costs less than a product on every step.
inline model_bounds model_find_divided_from(const order0_model& m, uint32_t j, uint32_t hi, coder_scaled s) {
    const model_hit hit = model_find_count_from(m, j, hi, s.code / s.r);
    return {hit.j, (hit.hi - m.freq[hit.j]) * s.r, hit.hi * s.r};
}

// The compare of the 32 sums' products with code: bit k set where
// upto[k] * r > code. `passed` gets the same as lanes, here from the compare
// itself (LanesWhenFound: takes_front_lanes_when_found, which the 256-bit
// form below takes).
struct front_compare_narrow {
    uint32_t bits;
};

template <bool LanesWhenFound>
inline front_compare_narrow front_passed_scaled(model_lanes8, const model_front_sums& f, coder_scaled s,
                                                model_front_passed& passed) {
    const __m128i sign = _mm_set1_epi16(INT16_MIN);
    const __m128i r_low = _mm_set1_epi16(static_cast<int16_t>(s.r & 0xFFFF));
    const __m128i r_high = _mm_set1_epi16(static_cast<int16_t>(s.r >> 16));
    const __m128i code_low = _mm_set1_epi16(static_cast<int16_t>((s.code & 0xFFFF) ^ 0x8000));
    const __m128i code_high_raw = _mm_set1_epi16(static_cast<int16_t>(s.code >> 16));
    const __m128i code_high = _mm_xor_si128(code_high_raw, sign);
    const auto passes = [&](uint32_t k) {
        const __m128i sums = front_load(f, k);
        const __m128i low = _mm_xor_si128(_mm_mullo_epi16(sums, r_low), sign);
        const __m128i high_raw = _mm_add_epi16(_mm_mulhi_epu16(sums, r_low), _mm_mullo_epi16(sums, r_high));
        const __m128i high = _mm_xor_si128(high_raw, sign);
        const __m128i high_ties = _mm_and_si128(_mm_cmpeq_epi16(high_raw, code_high_raw), _mm_cmpgt_epi16(low, code_low));
        return _mm_or_si128(_mm_cmpgt_epi16(high, code_high), high_ties);
    };
    for (uint32_t k = 0; k < MODEL_FRONT / MODEL_LANES; ++k) passed.block[k] = passes(k);
    const __m128i front = _mm_packs_epi16(passed.block[0], passed.block[1]);
    const __m128i back = _mm_packs_epi16(passed.block[2], passed.block[3]);
    return {static_cast<uint32_t>(_mm_movemask_epi8(front)) | static_cast<uint32_t>(_mm_movemask_epi8(back)) << 16};
}
inline void front_passed_lanes(const front_compare_narrow&, model_front_passed&) {}
#endif

#if defined(TALVORN_MODEL_AVX2)
// The same in 32-bit lanes: vector k holds sums 8k .. 8k+7 in entry order,
// widened from the 16 bytes of the sums' block k, which is how the sums'
// +8 stores them (a narrower load from inside a store still in flight waits
// longer than a whole one).
TALVORN_AVX2 inline __m256i wide_passed_scaled(const model_front_sums& f, uint32_t k, __m256i r, __m256i code) {
    const __m256i sign = _mm256_set1_epi32(INT32_MIN);
    const __m256i sums = _mm256_cvtepu16_epi32(front_load(f, k));
    return _mm256_cmpgt_epi32(_mm256_xor_si256(_mm256_mullo_epi32(sums, r), sign), code);
}

// Bit i set where lane i passed.
TALVORN_AVX2 inline uint32_t wide_passed_bits(__m256i passed) {
    return static_cast<uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(passed)));
}

// The same lanes as 16-bit lanes, for the sums' +8.
TALVORN_AVX2 inline __m128i wide_passed_block(__m256i passed) {
    return _mm_packs_epi32(_mm256_castsi256_si128(passed), _mm256_extracti128_si256(passed, 1));
}

// The mask goes to a general register as four bytes, one move from each
// vector, joined there in two steps: on the chain from r to the entry found
// this is shorter than two rounds of packs and one move. The 16-bit lanes
// for `passed` are packed beside it, off that chain; with LanesWhenFound
// (a decoder that declares front_lanes_when_found, MODEL/coder_interface.h)
// they are packed from the lanes kept here by front_passed_lanes, only where
// the search found its entry among the sums: where it falls through, as it
// mostly does on flat data, no sum passed and `passed` stays as it was.
struct front_compare_wide {
    uint32_t bits;
    __m256i lanes[MODEL_FRONT / MODEL_LANES];
};

template <bool LanesWhenFound>
TALVORN_AVX2 inline front_compare_wide front_passed_scaled(model_lanes16, const model_front_sums& f, coder_scaled s,
                                                           model_front_passed& passed) {
    const __m256i r = _mm256_set1_epi32(static_cast<int32_t>(s.r));
    const __m256i code = _mm256_set1_epi32(static_cast<int32_t>(s.code ^ 0x80000000u));
    front_compare_wide c;
    for (uint32_t k = 0; k < MODEL_FRONT / MODEL_LANES; ++k) {
        c.lanes[k] = wide_passed_scaled(f, k, r, code);
        if constexpr (!LanesWhenFound) passed.block[k] = wide_passed_block(c.lanes[k]);
    }
    c.bits = (wide_passed_bits(c.lanes[0]) | wide_passed_bits(c.lanes[1]) << 8) |
             (wide_passed_bits(c.lanes[2]) << 16 | wide_passed_bits(c.lanes[3]) << 24);
    return c;
}
TALVORN_AVX2 inline void front_passed_lanes(const front_compare_wide& c, model_front_passed& passed) {
    for (uint32_t k = 0; k < MODEL_FRONT / MODEL_LANES; ++k) passed.block[k] = wide_passed_block(c.lanes[k]);
}
#endif

// The coder's scale before the search: the second form where the search
// takes the running sums and the coder has it (spread_scale_decoder).
template <scaled_decoder Coder>
inline coder_scaled model_front_scale(const model_front_sums& f, Coder& coder, uint32_t tot_freq) {
    if constexpr (spread_scale_decoder<Coder>) {
        if (model_front_spread(f)) return coder.coder_scale_spread(tot_freq);
    }
    return coder.coder_scale(tot_freq);
}

// The coder's bounds of the interval found where the search took the
// running sums: the second form, where the coder has it
// (spread_scaled_decoder).
template <scaled_decoder Coder>
inline void model_bounds_spread(Coder& coder, model_bounds b) {
    if constexpr (spread_scaled_decoder<Coder>) {
        coder.coder_decode_bounds_spread(b.lo, b.hi);
    } else {
        coder.coder_decode_bounds(b.lo, b.hi);
    }
}

// As model_front_find, by products, and the coder's bounds of the entry
// found, which it returns; s.code must be below r times the sum of the seen
// entries. The bounds take their form from the branch the search took (the
// sums or the walk), so that no second branch on the same choice follows it.
// Called as model_front_decode_scaled<W>, as the model's other steps made of
// steps (o0c_v2a.h).
#if defined(TALVORN_MODEL_SSE2)
template <class W, scaled_decoder Coder>
inline uint32_t model_front_decode_scaled(const model_front_sums& f, const order0_model& m, coder_scaled s,
                                          model_front_passed& lanes, Coder& coder) {
    if (f.spread) {
        constexpr bool when_found = takes_front_lanes_when_found<Coder>();
        const auto passed = front_passed_scaled<when_found>(W{}, f, s, lanes);
        if (passed.bits != 0) [[likely]] {
            const uint32_t j = static_cast<uint32_t>(std::countr_zero(passed.bits));
            const uint32_t hi = f.upto[j];
            model_bounds_spread(coder, {j, (hi - m.freq[j]) * s.r, hi * s.r});
            if constexpr (when_found) front_passed_lanes(passed, lanes);
            return j;
        }
        const model_bounds b = model_find_divided_from(m, MODEL_FRONT - 1, f.upto[MODEL_FRONT - 1], s);
        model_bounds_spread(coder, b);
        return b.j;
    }
    const model_bounds b = model_find_scaled_from(m, 0, m.freq[0], s);
    coder.coder_decode_bounds(b.lo, b.hi);
    return b.j;
}
#else
template <class W, scaled_decoder Coder>
inline uint32_t model_front_decode_scaled(const model_front_sums&, const order0_model& m, coder_scaled s,
                                          model_front_passed&, Coder& coder) {
    const model_bounds b = model_find_scaled_from(m, 0, m.freq[0], s);
    coder.coder_decode_bounds(b.lo, b.hi);
    return b.j;
}
#endif
