// The order-0 model written plainly, step for step, with none of the shortcuts
// of MODEL/o0c_v2a.h: 257 entries, a linear search from the front, a full
// stable insertion sort and a plain rescale. The randomised oracle test runs
// the real model against it.
#pragma once

#include <cstdint>

#include "MODEL/corrupt_input.h"

namespace reference {

struct entry {
    uint32_t symbol;
    // Zero marks a symbol not yet seen, or one that rescale has halved away.
    uint32_t freq;
};

// Between calls total_freq equals the entry frequencies plus esc_freq, and the first seen_count
// entries are the nonzero ones. Symbol 256 must stay at zero, since that entry stops the scans in
// sort and rescale.
struct model {
    uint32_t total_freq = 1;
    uint32_t esc_freq = 1;
    uint32_t seen_count = 0;
    entry entries[257];

    model() {
        for (uint32_t i = 0; i < 257; ++i) entries[i] = {i, 0};
    }
};

inline void sort(model& m) {
    for (uint32_t i = 1; m.entries[i].freq != 0; ++i) {
        entry key = m.entries[i];
        uint32_t p = i;
        // The strict comparison keeps equal frequencies in their order, which the coded intervals
        // depend on.
        while (p > 0 && m.entries[p - 1].freq < key.freq) {
            m.entries[p] = m.entries[p - 1];
            --p;
        }
        m.entries[p] = key;
    }
}

inline void rescale(model& m) {
    // Sorting first puts the entries that halve to zero last, so the seen ones stay contiguous.
    sort(m);
    m.total_freq = 0;
    for (uint32_t i = 0; m.entries[i].freq != 0; ++i) {
        uint32_t f = m.entries[i].freq / 2;
        m.entries[i].freq = f;
        if (f != 0) {
            m.total_freq += f;
        } else {
            m.esc_freq += 1;
            m.seen_count -= 1;
        }
    }
    // Halves rounding up, so 5 becomes 3 and the escape never reaches zero.
    m.esc_freq -= m.esc_freq / 2;
    m.total_freq += m.esc_freq;
}

inline void add_symbol(model& m, uint32_t j) {
    m.entries[j].freq = 4;
    m.esc_freq += 4;
    m.total_freq += 8;
    entry moved = m.entries[j];
    // The first unseen entry takes slot j, which changes the index later escapes code for it.
    m.entries[j] = m.entries[m.seen_count];
    m.entries[m.seen_count] = moved;
    m.seen_count += 1;
    sort(m);
}

template <class Coder>
void encode_byte(model& m, Coder& coder, uint32_t b) {
    if (m.total_freq > 2048) rescale(m);
    uint32_t cum = 0;
    uint32_t j = 0;
    while (m.entries[j].symbol != b) {
        cum += m.entries[j].freq;
        ++j;
    }
    if (m.entries[j].freq != 0) {
        coder.coder_encode(cum, m.entries[j].freq, m.total_freq);
        m.entries[j].freq += 8;
        m.total_freq += 8;
        return;
    }
    // Unseen entries add nothing, so cum is total_freq - esc_freq here. A first byte of 97 gives
    // (0, 1, 1), then (97, 1, 257).
    coder.coder_encode(cum, m.esc_freq, m.total_freq);
    coder.coder_encode(j - m.seen_count, 1, 257 - m.seen_count);
    add_symbol(m, j);
}

template <class Coder>
uint32_t decode_byte(model& m, Coder& coder) {
    // Must match the encoder's test, before any count is read, or the totals diverge.
    if (m.total_freq > 2048) rescale(m);
    uint32_t v = coder.coder_get_freq(m.total_freq);
    if (v < m.total_freq - m.esc_freq) {
        uint32_t hi = m.entries[0].freq;
        uint32_t j = 0;
        while (hi <= v) {
            j += 1;
            hi += m.entries[j].freq;
        }
        coder.coder_decode_update(hi - m.entries[j].freq, m.entries[j].freq, m.total_freq);
        m.entries[j].freq += 8;
        m.total_freq += 8;
        return m.entries[j].symbol;
    }
    coder.coder_decode_update(m.total_freq - m.esc_freq, m.esc_freq, m.total_freq);
    uint32_t n = 257 - m.seen_count;
    uint32_t k = coder.coder_get_freq(n);
    if (k >= n) throw corrupt_input();
    uint32_t j = m.seen_count + k;
    // Read before add_symbol, whose swap and sort move the entry.
    uint32_t symbol = m.entries[j].symbol;
    if (symbol == 256) throw corrupt_input();
    coder.coder_decode_update(k, 1, n);
    add_symbol(m, j);
    return symbol;
}

}  // namespace reference
