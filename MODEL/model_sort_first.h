// The sort of the table's first 16 or 32 entries at once, by a sorting
// network on 256-bit vectors.
//
// The grown entries among the first n, inserted in table order, move only
// among those n, and the stable insertion sort leaves them as a stable sort
// of those entries, descending by freq: each ends up behind every entry of a
// larger freq and every entry of its freq that was in front of it. So one
// stable sort of the n does what their insertions do, with no branch on the
// data: on text nine entries in ten that a sort inserts lie in the first 32,
// and the exits of each insertion mispredict.
//
// Each entry becomes one 32-bit key, its freq above its place among the n
// (reversed, so that of two equal counts the one in front ranks higher)
// above its symbol: the keys are distinct, and sorting them descending is
// the stable sort. The entries past the seen ones (freq 0) are last already,
// in order, and stay where they are. A bitonic network sorts the keys, eight
// to a vector.
#pragma once

#include <cstdint>

#include "MODEL/model_table.h"
#include "MODEL/model_vector.h"

#if defined(TALVORN_MODEL_AVX2)
constexpr uint32_t MODEL_KEY_SYMBOL_BITS = 9;                        // symbols 0..256
constexpr uint32_t MODEL_KEY_FREQ_SHIFT = MODEL_KEY_SYMBOL_BITS + 5;  // above the place among up to 32
constexpr uint32_t MODEL_KEY_LANES = 8;                               // keys per vector

// The network compares entry e with entry e ^ j, within runs of k entries
// that it sorts descending where e & k is 0 and ascending elsewhere; e takes
// the larger key where it is the lower of its pair in a descending run or the
// upper in an ascending one.
constexpr bool model_network_larger(uint32_t e, uint32_t k, uint32_t j) { return ((e & j) == 0) == ((e & k) == 0); }

constexpr int model_network_larger_lanes(uint32_t base, uint32_t k, uint32_t j) {
    int lanes = 0;
    for (uint32_t lane = 0; lane < MODEL_KEY_LANES; ++lane) lanes |= model_network_larger(base + lane, k, j) << lane;
    return lanes;
}

// One step with j < 8, within the vector of entries base .. base + 7.
template <uint32_t Base, uint32_t K, uint32_t J>
TALVORN_AVX2 inline __m256i model_network_step(__m256i v) {
    __m256i pair;
    if constexpr (J == 1) {
        pair = _mm256_shuffle_epi32(v, 0xB1);
    } else if constexpr (J == 2) {
        pair = _mm256_shuffle_epi32(v, 0x4E);
    } else {
        pair = _mm256_permute2x128_si256(v, v, 0x01);
    }
    // A constant of its own: the blend's lanes must be an immediate even
    // where nothing is folded (an unoptimised build).
    constexpr int larger_lanes = model_network_larger_lanes(Base, K, J);
    return _mm256_blend_epi32(_mm256_min_epu32(v, pair), _mm256_max_epu32(v, pair), larger_lanes);
}

// One step with j >= 8: vector x (entries from base) against vector y (the
// entries j further on).
template <uint32_t Base, uint32_t K>
TALVORN_AVX2 inline void model_network_across(__m256i& x, __m256i& y) {
    const __m256i larger = _mm256_max_epu32(x, y);
    const __m256i smaller = _mm256_min_epu32(x, y);
    x = model_network_larger(Base, K, 0) ? larger : smaller;
    y = model_network_larger(Base, K, 0) ? smaller : larger;
}

// The steps j = 4, 2, 1 of runs of K, as far as they fall within a run,
// on the vector of entries base .. base + 7.
template <uint32_t Base, uint32_t K>
TALVORN_AVX2 inline __m256i model_network_within(__m256i v) {
    if constexpr (K >= 8) v = model_network_step<Base, K, 4>(v);
    if constexpr (K >= 4) v = model_network_step<Base, K, 2>(v);
    return model_network_step<Base, K, 1>(v);
}

// Entries base .. base + 15 sorted, descending where base & 16 is 0.
template <uint32_t Base>
TALVORN_AVX2 inline void model_network_sort16(__m256i& lo, __m256i& hi) {
    lo = model_network_within<Base, 2>(lo);
    hi = model_network_within<Base + 8, 2>(hi);
    lo = model_network_within<Base, 4>(lo);
    hi = model_network_within<Base + 8, 4>(hi);
    lo = model_network_within<Base, 8>(lo);
    hi = model_network_within<Base + 8, 8>(hi);
    model_network_across<Base, 16>(lo, hi);
    lo = model_network_within<Base, 16>(lo);
    hi = model_network_within<Base + 8, 16>(hi);
}

// Keys of the eight entries from `first`, whose freqs and symbols are f and s.
TALVORN_AVX2 inline __m256i model_sort_keys(__m128i f, __m128i s, uint32_t first) {
    const __m256i reversed_place =
        _mm256_sub_epi32(_mm256_set1_epi32(31 - static_cast<int>(first)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    return _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(_mm256_cvtepu16_epi32(f), MODEL_KEY_FREQ_SHIFT),
                                           _mm256_slli_epi32(reversed_place, MODEL_KEY_SYMBOL_BITS)),
                           _mm256_cvtepu16_epi32(s));
}

// Reads the keys of entries first .. first + 15.
TALVORN_AVX2 inline void model_read_keys(const order0_model& m, uint32_t first, __m256i& lo, __m256i& hi) {
    const __m256i freq = wide_load(m.freq + first);
    const __m256i symbol = wide_load(m.symbol + first);
    lo = model_sort_keys(_mm256_castsi256_si128(freq), _mm256_castsi256_si128(symbol), first);
    hi = model_sort_keys(_mm256_extracti128_si256(freq, 1), _mm256_extracti128_si256(symbol, 1), first + 8);
}

// Sixteen 16-bit lanes from the 32-bit lanes of a and b, in order. packus
// works within each 128-bit half (a's and b's first four, then their last
// four); the permute puts the quarters in order.
TALVORN_AVX2 inline __m256i model_pack_keys(__m256i a, __m256i b) {
    return _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8);
}

// Writes keys lo, hi back as entries first .. first + 15.
TALVORN_AVX2 inline void model_write_keys(order0_model& m, uint32_t first, __m256i lo, __m256i hi) {
    const __m256i symbol_mask = _mm256_set1_epi32((1 << MODEL_KEY_SYMBOL_BITS) - 1);
    wide_store(m.freq + first, model_pack_keys(_mm256_srli_epi32(lo, MODEL_KEY_FREQ_SHIFT), _mm256_srli_epi32(hi, MODEL_KEY_FREQ_SHIFT)));
    wide_store(m.symbol + first, model_pack_keys(_mm256_and_si256(lo, symbol_mask), _mm256_and_si256(hi, symbol_mask)));
}

// The two sorts are called out of line, once per sort: inlined, they change
// how the compiler builds the loops around them from one program to another.
//
// The stable sort, descending by freq, of entries 0 .. 15.
[[gnu::noinline]] TALVORN_AVX2 inline void model_sort_first16(order0_model& m) {
    __m256i k0, k1;
    model_read_keys(m, 0, k0, k1);
    model_network_sort16<0>(k0, k1);
    model_write_keys(m, 0, k0, k1);
}

// The stable sort, descending by freq, of entries 0 .. 31: the second
// sixteen sorted ascending, then the two runs merged.
[[gnu::noinline]] TALVORN_AVX2 inline void model_sort_first32(order0_model& m) {
    __m256i k0, k1, k2, k3;
    model_read_keys(m, 0, k0, k1);
    model_read_keys(m, 16, k2, k3);
    model_network_sort16<0>(k0, k1);
    model_network_sort16<16>(k2, k3);
    model_network_across<0, 32>(k0, k2);
    model_network_across<8, 32>(k1, k3);
    model_network_across<0, 32>(k0, k1);
    model_network_across<16, 32>(k2, k3);
    k0 = model_network_within<0, 32>(k0);
    k1 = model_network_within<8, 32>(k1);
    k2 = model_network_within<16, 32>(k2);
    k3 = model_network_within<24, 32>(k3);
    model_write_keys(m, 0, k0, k1);
    model_write_keys(m, 16, k2, k3);
}
#endif
