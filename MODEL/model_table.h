// The table of the order-0 model and the two indexes kept beside it.
//
// The table holds 257 entries (symbol, freq), in the order the model searches
// them, as two arrays of 16-bit lanes so that the encoder's sum, the
// decoder's sort and the rescale take eight (SSE2) or sixteen (AVX2) entries
// per vector. Entries 0 .. seen_count-1 are the bytes seen so far
// (freq >= 1); the rest have freq 0, and symbol 256, which is never coded,
// keeps freq 0 so that an entry with freq 0 always stops the sort and the
// rescale. Slots past entry 256 are padding for whole-vector
// reads; their freq stays 0 and no step treats them as entries.
//
// No count passes 16 bits: the total is at most 2048 before a byte is coded,
// and a byte adds 8 to one count.
//
// Beside it, two indexes that only make the steps faster and never change
// their result:
// - position[s]: the entry that holds byte s. The encoder keeps it up to date
//   wherever entries move (the swap of a new byte, the sort); the decoder does
//   not use it. Code that arranges a table by other means indexes it again
//   with model_index_positions.
// - grown: one bit per entry whose freq has grown since the last sort. Every
//   other seen entry is still where the last sort left it, so only these can
//   be out of order (see model_sort).
#pragma once

#include <cstdint>

constexpr uint32_t MODEL_SYMBOLS = 257;      // 256 byte values and the stopper
constexpr uint32_t MODEL_SLOTS = 272;        // MODEL_SYMBOLS rounded up to whole 256-bit vectors
constexpr uint32_t MODEL_MAX_TOTAL = 0x800;  // 2048: largest total coded
constexpr uint32_t MODEL_SEEN_STEP = 8;      // increment of a seen byte
constexpr uint32_t MODEL_NEW_FREQ = 4;       // count of a new byte
constexpr uint32_t MODEL_GROWN_WORDS = (MODEL_SYMBOLS + 63) / 64;

struct order0_model {
    uint32_t total_freq = 1;
    uint32_t esc_freq = 1;
    uint32_t seen_count = 0;
    alignas(32) uint16_t freq[MODEL_SLOTS] = {};
    alignas(32) uint16_t symbol[MODEL_SLOTS] = {};
    uint16_t position[MODEL_SYMBOLS];  // by symbol; that of 256 is never read
    uint64_t grown[MODEL_GROWN_WORDS] = {};

    order0_model() {
        for (uint32_t i = 0; i < MODEL_SYMBOLS; ++i) symbol[i] = static_cast<uint16_t>(i);
        for (uint32_t s = 0; s < MODEL_SYMBOLS; ++s) position[s] = static_cast<uint16_t>(s);
    }
};

inline void model_mark_grown(order0_model& m, uint32_t j) { m.grown[j / 64] |= uint64_t{1} << (j % 64); }

inline void model_index_positions(order0_model& m) {
    for (uint32_t i = 0; i < MODEL_SYMBOLS; ++i) m.position[m.symbol[i]] = static_cast<uint16_t>(i);
}

// The entry of byte b.
inline uint32_t model_position_of(const order0_model& m, uint32_t b) { return m.position[b]; }
