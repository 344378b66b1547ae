// The two scans over the front of the table: the sum of the counts before an
// entry (encoder) and the entry whose running sum passes a count (decoder).
// With SSE2 (every x86-64, and 32-bit x86 built for it) the sum takes four
// entries per step; elsewhere one.
#pragma once

#include <cstdint>

#include "MODEL/model_table.h"

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define TALVORN_MODEL_SSE2 1
#endif

// The encoder's sum first covers a head of MODEL_SCAN_HEAD entries without a
// branch on the data: where the byte's entry lies changes from byte to byte,
// and a loop that stops there would mispredict its exit nearly every time.
// Frequent bytes sit in the head (the table is sorted by count); the rest is
// summed in blocks after it.
//
// The decoder's search stays a plain loop: its exit is predicted often enough
// that the coder's next steps start before the search has settled, and a
// branch-free search would put its whole latency on the decoder's chain
// (measured slower on text and on flat data).
constexpr uint32_t MODEL_SCAN_HEAD = 16;

#if defined(TALVORN_MODEL_SSE2)
inline __m128i model_load_pair(const model_entry* e) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(e)); }
#endif

// Sum of entries[0 .. j).freq; j <= 256.
inline uint32_t model_cum_before(const order0_model& m, uint32_t j) {
    const model_entry* e = m.entries;
#if defined(TALVORN_MODEL_SSE2)
    // Two entries per vector: lanes 1 and 3 carry the counts, lanes 0 and 2
    // the symbols, which are summed along and dropped. In the head, a lane
    // counts when its entry's index is below j.
    const __m128i limit = _mm_set1_epi32(static_cast<int>(j));
    const __m128i step = _mm_set1_epi32(2);
    __m128i index = _mm_set_epi32(1, 1, 0, 0);
    __m128i acc0 = _mm_setzero_si128();
    __m128i acc1 = _mm_setzero_si128();
    for (uint32_t i = 0; i < MODEL_SCAN_HEAD; i += 4) {
        __m128i index1 = _mm_add_epi32(index, step);
        acc0 = _mm_add_epi32(acc0, _mm_and_si128(model_load_pair(e + i), _mm_cmplt_epi32(index, limit)));
        acc1 = _mm_add_epi32(acc1, _mm_and_si128(model_load_pair(e + i + 2), _mm_cmplt_epi32(index1, limit)));
        index = _mm_add_epi32(index1, step);
    }
    uint32_t i = MODEL_SCAN_HEAD;
    for (; i + 4 <= j; i += 4) {
        acc0 = _mm_add_epi32(acc0, model_load_pair(e + i));
        acc1 = _mm_add_epi32(acc1, model_load_pair(e + i + 2));
    }
    __m128i acc = _mm_add_epi32(acc0, acc1);
    acc = _mm_add_epi32(acc, _mm_srli_si128(acc, 8));
    uint32_t cum = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(acc, 4)));
    for (; i < j; ++i) cum += e[i].freq;
    return cum;
#else
    uint32_t cum = 0;
    for (uint32_t i = 0; i < j; ++i) cum += e[i].freq;
    return cum;
#endif
}

// The first entry j whose running sum entries[0 ..= j].freq exceeds v, and
// that sum. v must be below the sum of the seen entries, so j < seen_count.
struct model_hit {
    uint32_t j;
    uint32_t hi;
};

inline model_hit model_find_count(const order0_model& m, uint32_t v) {
    const model_entry* e = m.entries;
    uint32_t j = 0;
    uint32_t hi = e[0].freq;
    while (hi <= v) hi += e[++j].freq;
    return {j, hi};
}
