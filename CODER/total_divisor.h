// Division by a model total as a multiplication.
//
// pindor, clrf_m and vorkade divide 64-bit products of a range and a count by
// tot_freq (1 .. 2048) for every interval, on the chain of dependent steps
// from one interval to the next, and a 64-bit division is slow. The
// reciprocal m = floor(2^63 / d) + 1 depends only on the total: it comes from
// a table made at build time, and the quotient is one 64 x 64 -> 128-bit
// product. The divide-first decoders (clrf, trevanok, kolm_lb) take it too
// for range / total, which starts their chain from one interval to the next;
// their encoders keep the 32-bit division, where the product showed no gain
// that stood out from the drift between two builds. trevanok and kolm_lb
// hand it the range before their renormalisation's shift
// (quotient_of_shifted), so that the product runs while the shift is being
// counted.
//
// Exactness: m * d = 2^63 + e with 1 <= e <= d, so n * m / 2^63 =
// n / d + n * e / (d * 2^63). With n = q * d + r, the floor is q as long as
// n * e / 2^63 < d - r, which holds whenever n * e < 2^63. The numerators are
// a range below 2^32 times a count of at most d, so n < 2^32 * d and
// n * e < 2^32 * 2^11 * 2^11 = 2^54. Where the compiler has no 128-bit
// product, the division is kept.
#pragma once

#include <array>
#include <cassert>
#include <cstdint>

#include "MODEL/coder_interface.h"

// Every total a coder is handed has its entry; the bound on n * e above
// needs d <= 2^11.
constexpr uint32_t TOTAL_DIVISOR_MAX = CODER_MAX_TOTAL;
static_assert(TOTAL_DIVISOR_MAX >= CODER_MAX_TABLE_TOTAL && TOTAL_DIVISOR_MAX >= CODER_MAX_INDEX_TOTAL);
static_assert(TOTAL_DIVISOR_MAX <= 2048, "the reciprocals are exact only for totals up to 2^11");

#if defined(__SIZEOF_INT128__)
// m for every total, worked out when the program is built.
inline constexpr std::array<uint64_t, TOTAL_DIVISOR_MAX + 1> total_reciprocals = [] {
    std::array<uint64_t, TOTAL_DIVISOR_MAX + 1> m{};
    for (uint32_t d = 1; d <= TOTAL_DIVISOR_MAX; ++d) m[d] = (uint64_t{1} << 63) / d + 1;
    return m;
}();
#endif

class total_divisor {
public:
    // 1 <= d <= TOTAL_DIVISOR_MAX: every total the model hands a coder.
    explicit total_divisor(uint32_t d)
#if defined(__SIZEOF_INT128__)
        : m_(total_reciprocals[d])
#else
        : d_(d)
#endif
    {
        assert(d >= 1 && d <= TOTAL_DIVISOR_MAX);
    }

    // n / d, rounded down; n < 2^32 * d.
    uint64_t quotient(uint64_t n) const {
#if defined(__SIZEOF_INT128__)
        // (2n * m) / 2^64 is (n * m) / 2^63, and 2n still fits: taking the
        // high word of the product saves a double-width shift on the chain.
        unsigned __int128 p = static_cast<unsigned __int128>(n << 1) * m_;
        return static_cast<uint64_t>(p >> 64);
#else
        return n / d_;
#endif
    }

    // n / d for a 32-bit n: a range divided by a total.
    uint32_t quotient_of(uint32_t n) const { return static_cast<uint32_t>(quotient(n)); }

    // (n << s) / d for s = 24 - t, 0 <= s <= 24 and n << s < 2^32: the
    // quotient of a range and the bytes of its renormalisation, from the
    // range as it was before them. The product by n starts before the shift
    // is known and the shift comes last: (2 (n << s) m) / 2^64 is
    // (n m) / 2^(63 - s), which is (n m / 2^39) / 2^t, and n m < 2^95.
    uint32_t quotient_of_shifted(uint32_t n, uint32_t t) const {
#if defined(__SIZEOF_INT128__)
        const unsigned __int128 p = static_cast<unsigned __int128>(n) * m_;
        return static_cast<uint32_t>(static_cast<uint64_t>(p >> 39) >> t);
#else
        return static_cast<uint32_t>((uint64_t{n} << (24 - t)) / d_);
#endif
    }

    // The proportional bound of a share: count * range / d, rounded down,
    // for count <= d, so that it fits in 32 bits.
    uint32_t share_bound(uint32_t count, uint32_t range) const {
        return static_cast<uint32_t>(quotient(uint64_t{count} * range));
    }

    // The shares of one range: share_bound(count, range) for any count, with
    // the range's product by m made once. That product needs the range
    // alone, so it is made while the counts are still being found, and each
    // bound is then one 64 x 64 -> 128-bit product and one 64-bit product
    // of its count, added (the same floor of the same 107-bit product).
    class shares {
    public:
#if defined(__SIZEOF_INT128__)
        shares(uint64_t m, uint32_t range) : scaled_(static_cast<unsigned __int128>(uint64_t{range} << 1) * m) {}

        uint32_t bound(uint32_t count) const {
            const auto low = static_cast<uint64_t>(scaled_);
            const auto high = static_cast<uint64_t>(scaled_ >> 64);
            const unsigned __int128 p = static_cast<unsigned __int128>(count) * low;
            return static_cast<uint32_t>(static_cast<uint64_t>(p >> 64) + count * high);
        }

    private:
        unsigned __int128 scaled_;  // 2 * range * m < 2^96
#else
        shares(uint32_t d, uint32_t range) : d_(d), range_(range) {}

        uint32_t bound(uint32_t count) const { return static_cast<uint32_t>(uint64_t{count} * range_ / d_); }

    private:
        uint32_t d_;
        uint32_t range_;
#endif
    };

    shares shares_of(uint32_t range) const {
#if defined(__SIZEOF_INT128__)
        return {m_, range};
#else
        return {d_, range};
#endif
    }

private:
#if defined(__SIZEOF_INT128__)
    uint64_t m_;
#else
    uint32_t d_;
#endif
};

// A range's share bounds (share_bound) the one way or the other, the same
// bounds: with CountsLast by the range's shares, the shorter way where the
// counts come last on the chain (from the decoder's search of the running
// sums); otherwise each count times the range first, the
// shorter way from the range where the counts come early (from a walk whose
// exit is predicted, one byte dominating).
template <bool CountsLast>
class range_bounds {
public:
    range_bounds(uint32_t tot_freq, uint32_t range)
        : by_total_(tot_freq), range_(range), shares_(by_total_.shares_of(range)) {}

    uint32_t of(uint32_t count) const {
        if constexpr (CountsLast) {
            return shares_.bound(count);
        } else {
            return by_total_.share_bound(count, range_);
        }
    }

private:
    total_divisor by_total_;
    uint32_t range_;
    total_divisor::shares shares_;
};
