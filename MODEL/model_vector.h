// The 128-bit vectors of the model's scans, count updates, sort and rescale:
// SSE2, which every x86-64 has and 32-bit x86 builds are made for.
// Elsewhere, or when TALVORN_SCALAR_MODEL is defined (to test that form on
// x86), TALVORN_MODEL_SSE2 stays undefined and each step takes its scalar
// form.
#pragma once

#include <cstdint>

#if !defined(TALVORN_SCALAR_MODEL) && \
    (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#include <emmintrin.h>
#define TALVORN_MODEL_SSE2 1

constexpr uint32_t MODEL_LANES = 8;  // 16-bit counts per vector

// Eight counts from any address.
inline __m128i lanes_load(const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void lanes_store(uint16_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// Every lane holds v (v < 2^15). Built from a 32-bit move: the compiler
// may otherwise pass a 16-bit value through memory and read it back wider,
// and such a load waits for the store to reach the cache.
inline __m128i lanes_fill(uint32_t v) { return _mm_shuffle_epi32(_mm_cvtsi32_si128(static_cast<int>(v * 0x10001u)), 0); }

// Lane k holds first + k.
inline __m128i lanes_index(uint32_t first) {
    return _mm_add_epi16(lanes_fill(first), _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
}

// a where mask is set, b elsewhere.
inline __m128i lanes_select(__m128i mask, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// Sum of the eight lanes; each lane and the sum must be below 2^15.
inline uint32_t lanes_sum(__m128i v) {
    __m128i pairs = _mm_madd_epi16(v, _mm_set1_epi16(1));
    pairs = _mm_add_epi32(pairs, _mm_srli_si128(pairs, 8));
    pairs = _mm_add_epi32(pairs, _mm_srli_si128(pairs, 4));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(pairs));
}
#endif

// Adds `step` to lanes[j], lanes being 16-byte aligned. With SSE2 the whole
// aligned vector holding it is rewritten: the sums that follow read that
// same vector, and a load can take its data from a store still in flight
// only when the store covers the load. After a narrower store it would wait
// until the store had reached the cache.
inline void lanes_add_at(uint16_t* lanes, uint32_t j, uint32_t step) {
#if defined(TALVORN_MODEL_SSE2)
    __m128i* block = reinterpret_cast<__m128i*>(lanes + (j & ~(MODEL_LANES - 1)));
    const __m128i at = _mm_cmpeq_epi16(lanes_index(0), lanes_fill(j % MODEL_LANES));
    _mm_store_si128(block, _mm_add_epi16(_mm_load_si128(block), _mm_and_si128(at, _mm_set1_epi16(static_cast<int16_t>(step)))));
#else
    lanes[j] = static_cast<uint16_t>(lanes[j] + step);
#endif
}
