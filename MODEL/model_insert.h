// The sort's step for one grown entry, on whole aligned vectors (without
// vectors, one entry at a time).
#pragma once

#include <cstdint>

#include "MODEL/model_table.h"
#include "MODEL/model_vector.h"

#if defined(TALVORN_MODEL_SSE2)
// Moves entry i forward past the entries before it whose freq is smaller
// (they are the last ones before it: the entries in front of i are in
// descending order), each of them one slot up, without the index.
//
// It walks down from the vector holding i, eight entries a step, and stops
// at the vector where the entries stop moving. Every vector is read and
// written whole and aligned, so that each read takes its data from the
// store before it.
inline void model_insert_entry(model_lanes8, order0_model& m, uint32_t i) {
    if (i == 0 || m.freq[i - 1] >= m.freq[i]) return;  // the most common case: it stays
    const __m128i key_freq = lanes_fill(m.freq[i]);
    const __m128i key_symbol = lanes_fill(m.symbol[i]);
    const __m128i last = lanes_fill(i);
    __m128i* freq_block = reinterpret_cast<__m128i*>(m.freq) + i / MODEL_LANES;
    __m128i* symbol_block = reinterpret_cast<__m128i*>(m.symbol) + i / MODEL_LANES;
    __m128i index = lanes_index(i & ~(MODEL_LANES - 1));
    __m128i freq = _mm_load_si128(freq_block);
    __m128i symbol = _mm_load_si128(symbol_block);
    const __m128i lane_step = lanes_fill(MODEL_LANES);
    const __m128i* const first_block = reinterpret_cast<const __m128i*>(m.freq);
    for (;;) {
        // moves: entries of this vector before i whose freq is below the key.
        const __m128i moves = _mm_and_si128(_mm_cmpgt_epi16(key_freq, freq), _mm_cmpgt_epi16(last, index));
        // Only when lane 0 moves or is i itself can the vector below matter:
        // its last entry may move into lane 0.
        const __m128i at_i = _mm_cmpeq_epi16(index, last);
        const bool look_below = (_mm_movemask_epi8(_mm_or_si128(moves, at_i)) & 1) != 0 && freq_block != first_block;
        __m128i freq_below = _mm_setzero_si128();
        __m128i symbol_below = _mm_setzero_si128();
        __m128i below_last_moves = _mm_setzero_si128();
        if (look_below) {
            freq_below = _mm_load_si128(freq_block - 1);
            symbol_below = _mm_load_si128(symbol_block - 1);
            below_last_moves = _mm_srli_si128(_mm_cmpgt_epi16(key_freq, freq_below), 14);
        }
        // A lane takes the entry below it when that one moves; the key lands
        // on the lowest lane that moves, or on i itself; the rest stay.
        const __m128i takes_below = _mm_or_si128(_mm_slli_si128(moves, 2), below_last_moves);
        const __m128i lands = _mm_andnot_si128(takes_below, _mm_or_si128(moves, at_i));
        const __m128i freq_shifted = _mm_or_si128(_mm_slli_si128(freq, 2), _mm_srli_si128(freq_below, 14));
        const __m128i symbol_shifted = _mm_or_si128(_mm_slli_si128(symbol, 2), _mm_srli_si128(symbol_below, 14));
        _mm_store_si128(freq_block, lanes_select(takes_below, freq_shifted, lanes_select(lands, key_freq, freq)));
        _mm_store_si128(symbol_block, lanes_select(takes_below, symbol_shifted, lanes_select(lands, key_symbol, symbol)));
        if ((_mm_movemask_epi8(below_last_moves) & 1) == 0) return;
        --freq_block;
        --symbol_block;
        index = _mm_sub_epi16(index, lane_step);
        freq = freq_below;
        symbol = symbol_below;
    }
}
#else
// The same, one entry a step.
inline void model_insert_entry(model_scalar, order0_model& m, uint32_t i) {
    const uint16_t symbol = m.symbol[i];
    const uint16_t freq = m.freq[i];
    uint32_t p = i;
    for (; p > 0 && m.freq[p - 1] < freq; --p) {
        m.symbol[p] = m.symbol[p - 1];
        m.freq[p] = m.freq[p - 1];
    }
    m.symbol[p] = symbol;
    m.freq[p] = freq;
}
#endif

#if defined(TALVORN_MODEL_AVX2)
// Moves entry i forward past the entries before it whose freq is smaller
// (they are the last ones before it: the entries in front of i are in
// descending order), each of them one slot up, without the index.
//
// As the 128-bit form above, sixteen entries a step, each 256-bit vector
// read and written whole and aligned.
TALVORN_AVX2 inline void model_insert_entry(model_lanes16, order0_model& m, uint32_t i) {
    if (i == 0 || m.freq[i - 1] >= m.freq[i]) return;  // the most common case: it stays
    const __m256i key_freq = wide_fill(m.freq[i]);
    const __m256i key_symbol = wide_fill(m.symbol[i]);
    const __m256i last = wide_fill(i);
    uint32_t first = i & ~(MODEL_WIDE_LANES - 1);  // entry in lane 0
    __m256i index = wide_index(first);
    __m256i freq = wide_load(m.freq + first);
    __m256i symbol = wide_load(m.symbol + first);
    const __m256i lane_step = wide_fill(MODEL_WIDE_LANES);
    for (;;) {
        // moves: entries of this vector before i whose freq is below the key.
        const __m256i moves = _mm256_and_si256(_mm256_cmpgt_epi16(key_freq, freq), _mm256_cmpgt_epi16(last, index));
        // Only when lane 0 moves or is i itself can the vector below matter:
        // its last entry may move into lane 0.
        const __m256i moves_or_i = _mm256_or_si256(moves, _mm256_cmpeq_epi16(index, last));
        const bool look_below = (_mm256_movemask_epi8(moves_or_i) & 1) != 0 && first != 0;
        __m256i freq_below = _mm256_setzero_si256();
        __m256i symbol_below = _mm256_setzero_si256();
        __m256i below_moves = _mm256_setzero_si256();  // only its lane 15 counts
        if (look_below) {
            freq_below = wide_load(m.freq + first - MODEL_WIDE_LANES);
            symbol_below = wide_load(m.symbol + first - MODEL_WIDE_LANES);
            below_moves = _mm256_cmpgt_epi16(key_freq, freq_below);
        }
        // A lane takes the entry below it when that one moves; the key lands
        // on the lowest lane that moves, or on i itself; the rest stay.
        const __m256i takes_below = wide_shift_up(moves, below_moves);
        const __m256i lands = _mm256_andnot_si256(takes_below, moves_or_i);
        const __m256i freq_kept = _mm256_blendv_epi8(freq, key_freq, lands);
        const __m256i symbol_kept = _mm256_blendv_epi8(symbol, key_symbol, lands);
        wide_store(m.freq + first, _mm256_blendv_epi8(freq_kept, wide_shift_up(freq, freq_below), takes_below));
        wide_store(m.symbol + first, _mm256_blendv_epi8(symbol_kept, wide_shift_up(symbol, symbol_below), takes_below));
        if (_mm256_movemask_epi8(below_moves) >= 0) return;  // lane 15 of below stays
        first -= MODEL_WIDE_LANES;
        index = _mm256_sub_epi16(index, lane_step);
        freq = freq_below;
        symbol = symbol_below;
    }
}
#endif
