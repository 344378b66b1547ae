// The reciprocal division by a model total gives the exact quotient for every
// total and for numerators up to the largest a coder can form (2^32 * total).
#include <gtest/gtest.h>

#include <random>

#include "CODER/total_divisor.h"

namespace {

TEST(TotalDivisor, ExactForEveryTotalAtTheBoundaries) {
    std::mt19937_64 rng(21);
    for (uint32_t d = 1; d <= TOTAL_DIVISOR_MAX; ++d) {
        const total_divisor by_total(d);
        const uint64_t limit = (uint64_t{1} << 32) * d;  // numerators stay below this
        // Around multiples of d, where a quotient one too large would show,
        // near the top of the range and at random.
        const uint64_t multiples[] = {1, 2, 3, 255, 65537, uint64_t{1} << 31, (uint64_t{1} << 32) - 1,
                                      uint64_t{1} << 32};
        for (uint64_t k : multiples) {
            for (uint64_t n : {k * d - 1, k * d, k * d + 1}) {
                if (n >= limit) continue;
                ASSERT_EQ(by_total.quotient(n), n / d) << "n " << n << " d " << d;
            }
        }
        ASSERT_EQ(by_total.quotient(0), 0u) << "d " << d;
        ASSERT_EQ(by_total.quotient(limit - 1), (limit - 1) / d) << "d " << d;
        for (int i = 0; i < 64; ++i) {
            uint64_t n = rng() % limit;
            ASSERT_EQ(by_total.quotient(n), n / d) << "n " << n << " d " << d;
        }
    }
}

}  // namespace
