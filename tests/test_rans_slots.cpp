// The rans coder's slots: for every total the model can hand over (the
// table's 1 .. 2048, which takes in the index's 2 .. 257) and every slot, the
// count worked out without a division is the count whose slots hold it, and
// the map from counts to slots is the exact, monotone one with at least 32
// slots per count.
#include <gtest/gtest.h>

#include <cstdint>

#include "CODER/rans_slots.h"

namespace {

TEST(RansSlots, EveryCountKeepsItsExactSlots) {
    for (uint32_t tot = 1; tot <= CODER_MAX_TOTAL; ++tot) {
        const total_divisor by(tot);
        ASSERT_EQ(rans_slot_of(0, by), 0u);
        ASSERT_EQ(rans_slot_of(tot, by), RANS_SLOTS) << "tot " << tot;
        for (uint32_t s = 0; s < tot; ++s) {
            const uint32_t b = rans_slot_of(s, by);
            ASSERT_EQ(b, uint64_t{s} * RANS_SLOTS / tot) << "tot " << tot << ", count " << s;
            ASSERT_GE(rans_slot_of(s + 1, by) - b, 32u) << "tot " << tot << ", count " << s;
        }
    }
}

TEST(RansSlots, EverySlotGivesTheCountThatHoldsIt) {
    for (uint32_t tot = 1; tot <= CODER_MAX_TOTAL; ++tot) {
        const total_divisor by(tot);
        uint32_t count = 0;  // walks the counts as the slots rise
        uint32_t next = rans_slot_of(1, by);
        for (uint32_t slot = 0; slot < RANS_SLOTS; ++slot) {
            if (slot == next) next = rans_slot_of(++count + 1, by);
            ASSERT_EQ(rans_count_of(slot, tot), count) << "tot " << tot << ", slot " << slot;
        }
        ASSERT_EQ(count, tot - 1) << "tot " << tot;
    }
}

}  // namespace
