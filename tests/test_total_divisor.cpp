// The reciprocal division by a model total gives the exact quotient for every
// total and for numerators up to the largest a coder can form (2^32 * total),
// and for a range whose renormalisation's shift is taken last.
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

// A range and the bytes of its renormalisation, divided with the shift taken
// last: every total, every shift a decoder takes (and those between), the
// largest range of each shift and ranges around multiples of the total.
TEST(TotalDivisor, ShiftedQuotientForEveryTotalAndShift) {
    std::mt19937_64 rng(29);
    for (uint32_t d = 1; d <= TOTAL_DIVISOR_MAX; ++d) {
        const total_divisor by_total(d);
        for (uint32_t s = 0; s <= 24; ++s) {
            const uint64_t limit = (uint64_t{1} << 32) >> s;  // n << s stays below 2^32
            const auto check = [&](uint64_t n) {
                if (n >= limit) return;
                ASSERT_EQ(by_total.quotient_of_shifted(static_cast<uint32_t>(n), 24 - s), (n << s) / d)
                    << "n " << n << " s " << s << " d " << d;
            };
            check(limit - 1);
            check(1);
            for (uint64_t k : {uint64_t{1}, uint64_t{255}, (limit - 1) / d}) {
                // (n << s) / d steps where n << s passes a multiple of d.
                const uint64_t n = ((k * d) >> s) + 1;
                for (uint64_t e : {n - 1, n, n + 1}) check(e);
            }
            for (int i = 0; i < 4; ++i) check(rng() % limit);
        }
    }
}

}  // namespace
