// The reciprocal division by a model total gives the exact quotient for every
// total and for numerators up to the largest a coder can form (2^32 * total),
// for a range whose renormalisation's shift is taken last, and a range's
// bounds both ways the same shares.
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

// A range's bounds both ways (range_bounds) are share_bound's, for every
// total, over ranges from 1 to the largest and counts from 0 to the total.
TEST(TotalDivisor, RangeBoundsBothWaysAreTheShareBounds) {
    std::mt19937_64 rng(22);
    for (uint32_t d = 1; d <= TOTAL_DIVISOR_MAX; ++d) {
        const total_divisor by_total(d);
        const uint32_t ranges[] = {1, 2, 255, 1u << 24, (1u << 24) + 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF,
                                   static_cast<uint32_t>(rng())};
        for (uint32_t range : ranges) {
            const range_bounds<true> by_shares(d, range);
            const range_bounds<false> counts_first(d, range);
            const uint32_t counts[] = {0, 1, d / 2, d - 1, d, static_cast<uint32_t>(rng() % (d + 1))};
            for (uint32_t count : counts) {
                const uint32_t expected = static_cast<uint32_t>(uint64_t{count} * range / d);
                ASSERT_EQ(by_shares.of(count), expected) << "count " << count << " range " << range << " d " << d;
                ASSERT_EQ(counts_first.of(count), expected) << "count " << count << " range " << range << " d " << d;
            }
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
