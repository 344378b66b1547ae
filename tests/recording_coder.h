// An interval as the model hands it to a coder, and a coder that records the
// intervals it is given and writes nothing.
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "CODER/no_op_coder.h"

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
struct recording_coder : no_op_coder {
    static inline interval_list* log = nullptr;
    void coder_encode(uint32_t cum, uint32_t freq, uint32_t tot) { log->push_back({cum, freq, tot}); }
};
