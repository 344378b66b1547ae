// The model's intervals on a total of 2^16 slots, for the rans coder.
//
// A count S of a total tot (1 <= tot <= 2048) starts at slot
//     B(S) = floor(S * 2^16 / tot),
// so an interval [cum, cum + freq) takes the slots [B(cum), B(cum + freq)).
// B is exact and monotone, B(0) = 0 and B(tot) = 2^16, and as
// B(S + 1) - B(S) >= floor(2^16 / tot) >= 32, every interval has at least 32
// slots. The products S * 2^16 stay below 2^27.
//
// The decoder's count from its slot, without a division. For an integer
// slot and a real y, slot >= floor(y) exactly when slot + 1 > y. With
// y = S * 2^16 / tot:
//     slot >= B(S)  <=>  (slot + 1) * tot > S * 2^16
//                   <=>  S * 2^16 <= (slot + 1) * tot - 1
//                   <=>  S <= floor(((slot + 1) * tot - 1) / 2^16).
// So count = ((slot + 1) * tot - 1) >> 16 is the largest S with
// B(S) <= slot, that is B(count) <= slot < B(count + 1): the count whose
// interval holds the slot, and the interval [cum, cum + freq) around count
// holds it too, B being monotone. As slot + 1 <= 2^16, count <= tot - 1;
// (slot + 1) * tot <= 2^27 fits in 32 bits.
#pragma once

#include <cstdint>

#include "CODER/total_divisor.h"

constexpr uint32_t RANS_SLOT_BITS = 16;
constexpr uint32_t RANS_SLOTS = uint32_t{1} << RANS_SLOT_BITS;
static_assert(CODER_MAX_TOTAL * 32 <= RANS_SLOTS, "every count must keep at least 32 slots");

// B(S) for the total that `by` divides by.
inline uint32_t rans_slot_of(uint32_t count, const total_divisor& by) {
    return static_cast<uint32_t>(by.quotient(uint64_t{count} << RANS_SLOT_BITS));
}

// The count whose slots hold `slot` (slot < 2^16).
inline uint32_t rans_count_of(uint32_t slot, uint32_t tot_freq) {
    return ((slot + 1) * tot_freq - 1) >> RANS_SLOT_BITS;
}

// The slots of the interval [cum, cum + freq) of tot_freq.
struct rans_interval {
    uint32_t start;
    uint32_t width;  // 32 .. 2^16
};

inline rans_interval rans_slots_of(uint32_t cum_freq, uint32_t freq, uint32_t tot_freq) {
    const total_divisor by(tot_freq);
    const uint32_t start = rans_slot_of(cum_freq, by);
    return {start, rans_slot_of(cum_freq + freq, by) - start};
}
