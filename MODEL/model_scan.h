// The two scans over the front of the table: the sum of the counts before an
// entry (encoder) and the entry whose running sum passes a count (decoder).
// With SSE2 the sum takes eight entries per step, with AVX2 sixteen;
// elsewhere one.
#pragma once

#include <cstdint>

#include "MODEL/model_table.h"
#include "MODEL/model_vector.h"

// The encoder's sum first covers a head of MODEL_SCAN_HEAD entries without a
// branch on the data: where the byte's entry lies changes from byte to byte,
// and a loop that stops there would mispredict its exit nearly every time.
// Frequent bytes sit in the head (the table is sorted by count); the rest is
// summed in masked vectors after it.
//
// The decoder's search is a plain walk here; with vectors the decoder may
// take the running sums of model_front_sums.h instead.
constexpr uint32_t MODEL_SCAN_HEAD = 32;

// Sum of freq[0 .. j); j <= 256.
#if defined(TALVORN_MODEL_SSE2)
inline uint32_t model_cum_before(model_lanes8, const order0_model& m, uint32_t j) {
    // A lane counts while its entry's index is below j. Every lane sum stays
    // below the total, far from 2^15.
    const __m128i limit = lanes_fill(j);
    const auto counts_before_j = [&](uint32_t i) {
        return _mm_and_si128(lanes_load(m.freq + i), _mm_cmpgt_epi16(limit, lanes_index(i)));
    };
    __m128i acc = _mm_setzero_si128();
    for (uint32_t i = 0; i < MODEL_SCAN_HEAD; i += MODEL_LANES) acc = _mm_add_epi16(acc, counts_before_j(i));
    for (uint32_t i = MODEL_SCAN_HEAD; i < j; i += MODEL_LANES) acc = _mm_add_epi16(acc, counts_before_j(i));
    return lanes_sum(acc);
}
#else
inline uint32_t model_cum_before(model_scalar, const order0_model& m, uint32_t j) {
    uint32_t cum = 0;
    for (uint32_t i = 0; i < j; ++i) cum += m.freq[i];
    return cum;
}
#endif

#if defined(TALVORN_MODEL_AVX2)
// The counts of freq[i .. i + 16) whose index is below limit's lanes.
TALVORN_AVX2 inline __m256i wide_counts_before(const order0_model& m, uint32_t i, __m256i limit) {
    return _mm256_and_si256(wide_load(m.freq + i), _mm256_cmpgt_epi16(limit, wide_index(i)));
}

// The head is two 256-bit vectors. Every lane sum stays below the total.
TALVORN_AVX2 inline uint32_t model_cum_before(model_lanes16, const order0_model& m, uint32_t j) {
    const __m256i limit = wide_fill(j);
    __m256i acc = _mm256_add_epi16(wide_counts_before(m, 0, limit), wide_counts_before(m, MODEL_WIDE_LANES, limit));
    for (uint32_t i = MODEL_SCAN_HEAD; i < j; i += MODEL_WIDE_LANES) acc = _mm256_add_epi16(acc, wide_counts_before(m, i, limit));
    return wide_sum(acc);
}
#endif

// The first entry j whose running sum freq[0 ..= j] exceeds v, and that sum.
// v must be below the sum of the seen entries, so j < seen_count.
struct model_hit {
    uint32_t j;
    uint32_t hi;
};

// The same, starting from entry j whose running sum is hi.
inline model_hit model_find_count_from(const order0_model& m, uint32_t j, uint32_t hi, uint32_t v) {
    while (hi <= v) hi += m.freq[++j];
    return {j, hi};
}

inline model_hit model_find_count(const order0_model& m, uint32_t v) { return model_find_count_from(m, 0, m.freq[0], v); }
