// An interval as the model hands it to a coder, and a coder that records the
// intervals it is given and writes nothing.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

struct interval {
    uint32_t cum_freq;
    uint32_t freq;
    uint32_t tot_freq;
    bool operator==(const interval&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const interval& i) {
    return os << "(" << i.cum_freq << ", " << i.freq << ", " << i.tot_freq << ")";
}

using interval_list = std::vector<interval>;

// Records every coder_encode into *log.
struct recording_coder {
    static constexpr uint32_t max_overread = 0;
    static inline interval_list* log = nullptr;
    void coder_init_encoder() {}
    void coder_encode(uint32_t cum, uint32_t freq, uint32_t tot) { log->push_back({cum, freq, tot}); }
    void coder_flush() {}
    void coder_init_decoder() {}
    uint32_t coder_get_freq(uint32_t) { return 0; }
    void coder_decode_update(uint32_t, uint32_t, uint32_t) {}
    uint32_t output_reserve() const { return 0; }
};
