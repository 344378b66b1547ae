// The entropy reference on inputs whose order-0 entropy is known exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "bench/entropy.h"

namespace {

// `counts[v]` bytes of value v, values interleaved so that order does not
// line up with value.
std::vector<uint8_t> with_counts(const std::vector<size_t>& counts) {
    // Each round appends one byte for every value whose count is not yet used up, so counts {3, 1}
    // give v0 v1 v0 v0. The round that appends nothing ends the loop, which for empty counts is
    // the first.
    std::vector<uint8_t> data;
    for (size_t round = 0;; ++round) {
        bool any = false;
        for (size_t v = 0; v < counts.size(); ++v) {
            if (round < counts[v]) {
                // 37 is odd, so the bytes modulo 256 stay distinct for up to 256 values; v = 7
                // gives 270, stored as 14.
                data.push_back(static_cast<uint8_t>(v * 37 + 11));
                any = true;
            }
        }
        if (!any) return data;
    }
}

struct entropy_case {
    const char* name;
    std::vector<size_t> counts;
    double bits_per_byte;
};

TEST(Entropy, KnownDistributions) {
    // Expected values sum p * log2(1/p): shares 1/2, 1/4, 1/8, 1/8 give 0.5 + 0.5 + 0.375 + 0.375
    // = 1.75.
    const std::vector<entropy_case> cases = {
        {"empty", {}, 0.0},
        {"one value", {1000}, 0.0},
        {"two values, equal", {500, 500}, 1.0},
        {"halves, quarters, eighths", {4000, 2000, 1000, 1000}, 1.75},
        {"four equal", {3, 3, 3, 3}, 2.0},
        {"one in four", {300, 100}, 2.0 - 0.75 * std::log2(3.0)},
        {"all 256 values, equal", std::vector<size_t>(256, 4), 8.0},
    };
    for (const entropy_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> data = with_counts(c.counts);
        EXPECT_NEAR(order0_entropy(data.data(), data.size()), c.bits_per_byte, 1e-12);
    }
}

TEST(Entropy, ImpliedSizeIsBitsTimesLengthInBytes) {
    EXPECT_DOUBLE_EQ(entropy_bytes(8.0, 1000), 1000.0);
    EXPECT_DOUBLE_EQ(entropy_bytes(1.75, 8000), 1750.0);
    EXPECT_DOUBLE_EQ(entropy_bytes(0.0, 123456), 0.0);
}

TEST(Entropy, IndependentOfOrder) {
    std::vector<uint8_t> sorted = with_counts({4000, 2000, 1000, 1000});
    // The copy is taken before the sort, so it keeps the interleaved order while the counts stay
    // equal.
    std::vector<uint8_t> shuffled = sorted;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_DOUBLE_EQ(order0_entropy(sorted.data(), sorted.size()),
                     order0_entropy(shuffled.data(), shuffled.size()));
}

}  // namespace
