// The decoder's running sums over the front of the table: upto[k] is the sum
// of freq[0 ..= k] for the first MODEL_FRONT entries.
//
// The decoder's chain from one byte to the next is the coder's division, the
// search for the entry whose running sum passes the quotient, the coder's
// update and the next division. With the sums at hand the search is a
// compare of the quotient with all of them, a mask and a count of trailing
// zeros. The sums are kept up to date off that chain: the +8 of the entry
// just decoded goes to every sum from it on, and those are exactly the sums
// that passed the compare (the sums never decrease along the table), so the
// compare's own lanes give the +8 while the entry is still being counted out
// of the mask; the next byte's compare waits on the compare before it, not
// on the entry found. The sums are built anew only where the table is
// rearranged (a new byte or a rescale, the only times the decoder sorts).
//
// Where one byte dominates, the plain walk is faster: its exit at the first
// entry is predicted, so the coder's next steps start before the quotient is
// there, where the compare of the sums would hold them until it is. So each
// rebuild also chooses: the sums while the first entry holds less than a
// third of the total, the walk otherwise (the choice changes no result).
//
// Where a byte lies past the front (flat data, rare on text) the search goes
// on entry by entry from there.
#pragma once

#include <bit>
#include <cstdint>

#include "MODEL/model_scan.h"
#include "MODEL/model_table.h"
#include "MODEL/model_vector.h"

constexpr uint32_t MODEL_FRONT = 32;  // entries covered, four vectors

#if defined(TALVORN_MODEL_SSE2)
// Every sum stays below 2^15: they are at most the total of the seen
// entries, which is at most 2048 plus one step.
struct model_front_sums {
    alignas(16) uint16_t upto[MODEL_FRONT] = {};
    bool spread = false;  // whether the search takes the sums; upto is kept only then
};

inline __m128i* front_block(model_front_sums& s, uint32_t k) { return reinterpret_cast<__m128i*>(s.upto) + k; }
inline __m128i front_load(const model_front_sums& s, uint32_t k) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(s.upto) + k);
}

// The sums of the table as it stands.
inline void model_front_rebuild(model_front_sums& s, const order0_model& m) {
    __m128i carry = _mm_setzero_si128();
    for (uint32_t k = 0; k < MODEL_FRONT / MODEL_LANES; ++k) {
        __m128i x = _mm_load_si128(reinterpret_cast<const __m128i*>(m.freq) + k);
        x = _mm_add_epi16(x, _mm_slli_si128(x, 2));
        x = _mm_add_epi16(x, _mm_slli_si128(x, 4));
        x = _mm_add_epi16(x, _mm_slli_si128(x, 8));
        x = _mm_add_epi16(x, carry);
        _mm_store_si128(front_block(s, k), x);
        carry = _mm_shuffle_epi32(_mm_shufflehi_epi16(x, 0xFF), 0xFF);  // lane 7 everywhere
    }
    s.spread = 3 * uint32_t{m.freq[0]} < m.total_freq;
}

// Whether the search takes the sums: no byte dominates.
inline bool model_front_spread(const model_front_sums& s) { return s.spread; }

// The lanes of the sums that passed a search's compare: all ones where the
// sum exceeds the value sought, zero elsewhere. The entry found is the first
// of them, and they are every sum from it on (none where it lies past the
// front).
struct model_front_passed {
    __m128i block[MODEL_FRONT / MODEL_LANES] = {};
};

// The entry found by the search that gave `passed` has grown by step: so has
// every sum that passed.
inline void model_front_add(model_front_sums& s, const model_front_passed& passed, uint32_t step) {
    if (!s.spread) return;
    const __m128i add = lanes_fill(step);
    for (uint32_t k = 0; k < MODEL_FRONT / MODEL_LANES; ++k) {
        _mm_store_si128(front_block(s, k), _mm_add_epi16(front_load(s, k), _mm_and_si128(passed.block[k], add)));
    }
}

// The value sought, in every lane of the search's compare. It stands on the
// decoder's chain from one byte to the next (the count, this fill, the
// compare, the entry, the coder's bounds, the next count): the 256-bit loops
// broadcast it from its 32-bit move in one step, where lanes_fill's product
// takes three cycles more.
inline __m128i front_key(model_lanes8, uint32_t v) { return lanes_fill(v); }
#if defined(TALVORN_MODEL_AVX2)
TALVORN_AVX2 inline __m128i front_key(model_lanes16, uint32_t v) {
    return _mm_broadcastw_epi16(_mm_cvtsi32_si128(static_cast<int>(v)));
}
#endif

// As model_find_count, from the sums; `lanes` gets the compare's lanes.
// Called as model_front_find(W{}, ...), W the width of the loop's steps.
template <class W>
inline model_hit model_front_find(W, const model_front_sums& s, const order0_model& m, uint32_t v, model_front_passed& lanes) {
    if (!s.spread) return model_find_count(m, v);
    const __m128i key = front_key(W{}, v);
    for (uint32_t k = 0; k < MODEL_FRONT / MODEL_LANES; ++k) lanes.block[k] = _mm_cmpgt_epi16(front_load(s, k), key);
    const __m128i low = _mm_packs_epi16(lanes.block[0], lanes.block[1]);
    const __m128i high = _mm_packs_epi16(lanes.block[2], lanes.block[3]);
    const uint32_t passed = static_cast<uint32_t>(_mm_movemask_epi8(low)) |
                            static_cast<uint32_t>(_mm_movemask_epi8(high)) << 16;
    if (passed != 0) [[likely]] {
        const uint32_t j = static_cast<uint32_t>(std::countr_zero(passed));
        return {j, s.upto[j]};
    }
    return model_find_count_from(m, MODEL_FRONT - 1, s.upto[MODEL_FRONT - 1], v);
}
#else
// Without vectors the search walks the table itself; there is nothing to
// keep.
struct model_front_sums {};
struct model_front_passed {};

inline void model_front_rebuild(model_front_sums&, const order0_model&) {}
inline bool model_front_spread(const model_front_sums&) { return false; }
inline void model_front_add(model_front_sums&, const model_front_passed&, uint32_t) {}
template <class W>
inline model_hit model_front_find(W, const model_front_sums&, const order0_model& m, uint32_t v, model_front_passed&) {
    return model_find_count(m, v);
}
#endif
