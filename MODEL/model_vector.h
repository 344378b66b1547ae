// The vectors of the model's scans, count updates, sort and rescale.
//
// 128-bit: SSE2, which every x86-64 has and 32-bit x86 builds are made for.
// Elsewhere, or when TALVORN_SCALAR_MODEL is defined (to test that form on
// x86), TALVORN_MODEL_SSE2 stays undefined and each step takes its scalar
// form.
//
// 256-bit: AVX2, for the sort, the encoder's sum, the rescale and the count
// update, built beside the 128-bit steps with GCC's or clang's target
// attributes and chosen at run time where the processor has it
// (model_width.h). TALVORN_SSE2_MODEL leaves them out. The decoder's front
// sums (model_front_sums.h) stay 128-bit either way: they measured best so;
// the search by products reads them into 256-bit products
// (model_front_products.h).
#pragma once

#include <cstdint>
#include <type_traits>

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

#if defined(TALVORN_MODEL_SSE2) && !defined(TALVORN_SSE2_MODEL) && (defined(__GNUC__) || defined(__clang__)) && \
    (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define TALVORN_MODEL_AVX2 1

// Every function on 256-bit vectors is compiled for AVX2 alone and reached
// only from the loops compiled for it (model_width.h). Each has a name of its
// own or takes model_lanes16, so the linker can never take a copy of one for
// a function of the 128-bit steps.
#define TALVORN_AVX2 [[gnu::target("avx2")]]

constexpr uint32_t MODEL_WIDE_LANES = 16;  // 16-bit counts per 256-bit vector

// Sixteen counts from a 32-byte aligned address.
TALVORN_AVX2 inline __m256i wide_load(const uint16_t* p) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(p)); }
TALVORN_AVX2 inline void wide_store(uint16_t* p, __m256i v) { _mm256_store_si256(reinterpret_cast<__m256i*>(p), v); }

// Every lane holds v (v < 2^15); from a 32-bit move, as lanes_fill.
TALVORN_AVX2 inline __m256i wide_fill(uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v * 0x10001u)); }

// Lane k holds first + k.
TALVORN_AVX2 inline __m256i wide_index(uint32_t first) {
    return _mm256_add_epi16(wide_fill(first), _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
}

// Lane k holds lane k - 1 of v; lane 0 holds lane 15 of below. The byte
// shifts of AVX2 stay within each 128-bit half, so the half that feeds each
// one's lowest lane is brought beside it first: below's high half under v's
// low half, v's low half under v's high half.
TALVORN_AVX2 inline __m256i wide_shift_up(__m256i v, __m256i below) {
    return _mm256_alignr_epi8(v, _mm256_permute2x128_si256(v, below, 0x03), 14);
}

// Sum of the sixteen lanes; each lane, each sum of two and the sum must be
// below 2^15.
TALVORN_AVX2 inline uint32_t wide_sum(__m256i v) {
    return lanes_sum(_mm_add_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)));
}
#endif

// The width of a loop's steps, a tag that every step takes as its first
// argument, so that one call, f(W{}, ...), serves every width: model_scalar
// (one entry a step), model_lanes8 (SSE2), model_lanes16 (AVX2). The build
// decides which exist, beside the steps of that width: model_scalar where it
// has no vectors, model_lanes8 where it has SSE2, model_lanes16 where it also
// has AVX2. model_narrow is the width of the loops every processor of the
// build runs.
#if defined(TALVORN_MODEL_SSE2)
struct model_lanes8 {};
using model_narrow = model_lanes8;
#else
struct model_scalar {};
using model_narrow = model_scalar;
#endif
#if defined(TALVORN_MODEL_AVX2)
struct model_lanes16 {};
#endif

// Whether W is the 256-bit width, which the loops of the other widths hand
// their run to where it is chosen (o0c_v2a.h).
template <class W>
inline constexpr bool model_wide = !std::is_same_v<W, model_narrow>;

// Adds `step` to lanes[j], lanes being 32-byte aligned. With vectors the
// whole aligned vector holding it is rewritten: the sums that follow read
// that same vector, and a load can take its data from a store still in
// flight only when the store covers the load. After a narrower store it
// would wait until the store had reached the cache.
#if defined(TALVORN_MODEL_SSE2)
inline void lanes_add_at(model_lanes8, uint16_t* lanes, uint32_t j, uint32_t step) {
    __m128i* block = reinterpret_cast<__m128i*>(lanes + (j & ~(MODEL_LANES - 1)));
    const __m128i at = _mm_cmpeq_epi16(lanes_index(0), lanes_fill(j % MODEL_LANES));
    _mm_store_si128(block, _mm_add_epi16(_mm_load_si128(block), _mm_and_si128(at, _mm_set1_epi16(static_cast<int16_t>(step)))));
}
#else
inline void lanes_add_at(model_scalar, uint16_t* lanes, uint32_t j, uint32_t step) { lanes[j] = static_cast<uint16_t>(lanes[j] + step); }
#endif

#if defined(TALVORN_MODEL_AVX2)
TALVORN_AVX2 inline void lanes_add_at(model_lanes16, uint16_t* lanes, uint32_t j, uint32_t step) {
    uint16_t* block = lanes + (j & ~(MODEL_WIDE_LANES - 1));
    const __m256i at = _mm256_cmpeq_epi16(wide_index(0), wide_fill(j % MODEL_WIDE_LANES));
    wide_store(block, _mm256_add_epi16(wide_load(block), _mm256_and_si256(at, _mm256_set1_epi16(static_cast<int16_t>(step)))));
}
#endif
