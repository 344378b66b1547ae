// The rescale's halving of every count, eight entries per vector where SSE2
// is there, sixteen with AVX2.
#pragma once

#include <cstdint>

#include "MODEL/model_table.h"
#include "MODEL/model_vector.h"

struct model_halving {
    uint32_t kept_total;  // sum of the halved counts
    uint32_t dropped;     // seen entries whose count fell to 0
};

// Halves the count of every seen entry. Entries past the seen ones have
// count 0, which stays 0, so a vector may run over into them.
#if defined(TALVORN_MODEL_SSE2)
inline model_halving model_halve_counts(model_lanes8, order0_model& m) {
    // Lane sums stay below 2^15: at most 1028 for the halves, 32 for the ones.
    const __m128i one = _mm_set1_epi16(1);
    __m128i kept = _mm_setzero_si128();
    __m128i ones = _mm_setzero_si128();
    for (uint32_t k = 0; k < m.seen_count; k += MODEL_LANES) {
        const __m128i f = lanes_load(m.freq + k);
        const __m128i half = _mm_srli_epi16(f, 1);
        ones = _mm_sub_epi16(ones, _mm_cmpeq_epi16(f, one));
        kept = _mm_add_epi16(kept, half);
        lanes_store(m.freq + k, half);
    }
    return {lanes_sum(kept), lanes_sum(ones)};
}
#else
inline model_halving model_halve_counts(model_scalar, order0_model& m) {
    model_halving h{0, 0};
    for (uint32_t k = 0; k < m.seen_count; ++k) {
        const uint32_t half = m.freq[k] / 2u;
        h.dropped += half == 0;
        h.kept_total += half;
        m.freq[k] = static_cast<uint16_t>(half);
    }
    return h;
}
#endif

#if defined(TALVORN_MODEL_AVX2)
TALVORN_AVX2 inline model_halving model_halve_counts(model_lanes16, order0_model& m) {
    // Lane sums stay below 2^15: at most 1028 for the halves, 16 for the ones.
    const __m256i one = _mm256_set1_epi16(1);
    __m256i kept = _mm256_setzero_si256();
    __m256i ones = _mm256_setzero_si256();
    for (uint32_t k = 0; k < m.seen_count; k += MODEL_WIDE_LANES) {
        const __m256i f = wide_load(m.freq + k);
        const __m256i half = _mm256_srli_epi16(f, 1);
        ones = _mm256_sub_epi16(ones, _mm256_cmpeq_epi16(f, one));
        kept = _mm256_add_epi16(kept, half);
        wide_store(m.freq + k, half);
    }
    return {wide_sum(kept), wide_sum(ones)};
}
#endif
