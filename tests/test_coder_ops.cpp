// Every coder's operations, driven directly with long random interval
// sequences: each interval decodes back and the decoder reads what the encoder
// wrote. Most intervals reach the top of their total, so the coded value keeps
// running into long stretches of 0xFF bytes, where clamps, held-back bytes and
// carries happen.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <type_traits>

#include "tests/interval_harness.h"

namespace {

template <class Coder>
class CoderOps : public ::testing::Test {};

TYPED_TEST_SUITE(CoderOps, all_coder_types, by_coder_name);

constexpr uint64_t seeds[] = {1, 2, 3, 0x5EED, 0xC0FFEE, 20240601};
constexpr uint32_t top_percents[] = {50, 90, 98};
constexpr size_t intervals_per_run = 20000;

// Runs of at least `min_run` bytes 0xFF in `b`.
size_t ff_runs(const bytes& b, size_t min_run) {
    size_t runs = 0;
    size_t run = 0;
    for (uint8_t v : b) {
        run = v == 0xFF ? run + 1 : 0;
        if (run == min_run) ++runs;
    }
    return runs;
}

// Where the hard cases show in the payload: for the pending-word coders a
// word of four 0xFF bytes (a clamp, or a carry that raised 0xFFFFFFFE), for
// the others a long run of 0xFF bytes (held back, or pending bits).
template <class Coder>
constexpr size_t telling_run() {
    return family_of<Coder>() == coder_family::pending_word ? 4 : 8;
}

TYPED_TEST(CoderOps, RandomIntervalsDecodeBack) {
    size_t runs = 0;
    for (uint64_t seed : seeds) {
        for (uint32_t top : top_percents) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", top " << top << "%");
            interval_source source(seed, top);
            auto [list, payload] = encode_from<TypeParam>(source, intervals_per_run);
            ASSERT_TRUE(decodes_back<TypeParam>(payload, list));
            runs += ff_runs(payload, telling_run<TypeParam>());
        }
    }
    // The sequences must reach the cases they are there for, many times.
    if constexpr (hard_cases_write_ff_runs<TypeParam>()) {
        EXPECT_GE(runs, 500u) << "runs of 0xFF bytes; a coder whose hard cases never show as such runs "
                                 "declares hard_cases_write_ff_runs = false (CODER/coder_traits.h)";
    }
}

template <class C>
using offers_spread_update = std::bool_constant<spread_decoder<C>>;

template <class Coder>
class SpreadDecode : public ::testing::Test {};

TYPED_TEST_SUITE(SpreadDecode, coders_where<offers_spread_update>, by_coder_name);

// The decoder's second update (spread_decoder), taken for every interval as
// the model takes it where no byte dominates: each interval decodes back and
// it reads exactly the bytes the first update reads.
TYPED_TEST(SpreadDecode, RandomIntervalsDecodeBackAsWithTheFirstUpdate) {
    for (uint64_t seed : seeds) {
        for (uint32_t top : top_percents) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", top " << top << "%");
            interval_source source(seed, top);
            auto [list, payload] = encode_from<TypeParam>(source, intervals_per_run);
            ASSERT_TRUE((decodes_back<TypeParam, true>(payload, list)));
            const uint32_t read_spread = in_stream.pos;
            ASSERT_TRUE(decodes_back<TypeParam>(payload, list));
            EXPECT_EQ(read_spread, in_stream.pos);
        }
    }
}

// Short sequences end in every kind of state, so the flush meets them all.
TYPED_TEST(CoderOps, ShortSequencesDecodeBack) {
    for (uint64_t seed = 0; seed < 3000; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        interval_source source(seed, 90);
        auto [list, payload] = encode_from<TypeParam>(source, seed % 40);
        ASSERT_TRUE(decodes_back<TypeParam>(payload, list));
    }
}

// Bytes the encoder has written or holds back: each renormalisation step
// adds one.
template <class Coder>
uint64_t bytes_accounted(const Coder& coder) {
    uint64_t n = out_stream.len;
    if constexpr (has_held_bytes<Coder>) {
        const coder_held h = coder.held();
        n += (h.holding ? 1 : 0) + h.behind;
    }
    return n;
}

// The width of the share `i` before renormalisation, from a trial on a copy:
// the width after it, shifted back by the steps the trial took; 0 where that
// does not come out whole (a clamp).
template <class Coder>
uint64_t share_width(const Coder& coder, const interval& i) {
    Coder trial = coder;
    const uint32_t len = out_stream.len;
    const uint64_t before = bytes_accounted(coder);
    out_stream_reserve(trial.output_reserve());
    trial.coder_encode(i.cum_freq, i.freq, i.tot_freq);
    const uint64_t steps = bytes_accounted(trial) - before;
    out_stream_cut(len);
    const uint64_t after = trial.window().range;
    if (steps > 3 || (after & ((uint64_t{1} << (8 * steps)) - 1)) != 0) return 0;
    return after >> (8 * steps);
}

// An interval whose share is exactly `width` wide, searched over the counts
// and totals next to the proportional estimate freq * range / tot = width.
template <class Coder>
std::optional<interval> interval_of_width(const Coder& coder, uint64_t width) {
    const uint64_t range = coder.window().range;
    for (uint64_t freq = 1; freq <= 2048 && freq * range / width <= 2049; ++freq) {
        const uint64_t estimate = freq * range / width;
        const uint64_t last = std::min<uint64_t>(2048, estimate + 1);
        for (uint64_t tot = std::max(freq, estimate == 0 ? 1 : estimate - 1); tot <= last; ++tot) {
            for (uint64_t cum : {uint64_t{0}, (tot - freq) / 2, tot - freq}) {
                const interval i{static_cast<uint32_t>(cum), static_cast<uint32_t>(freq), static_cast<uint32_t>(tot)};
                if (share_width(coder, i) == width) return i;
            }
        }
    }
    return std::nullopt;
}

// Sequences of random intervals from seed after seed, every fourth one
// replaced by steer(coder, n) where that finds one, until `wanted` steered
// intervals were coded; each sequence must decode back. Returns how many
// were coded.
template <class Coder, class Steer>
int decode_steered(Steer steer, int wanted) {
    int found = 0;
    for (uint64_t seed = 1; seed <= 400 && found < wanted; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        interval_source source(seed, 90);
        interval_encoder<Coder> e;
        interval_list list;
        int here = 0;
        for (size_t n = 0; n < 100; ++n) {
            // Random intervals between the steered ones, so that each
            // starts from another state.
            std::optional<interval> steered;
            if (n % 4 == 3) steered = steer(e.coder, n);
            list.push_back(steered ? *steered : source.next(e.coder));
            if (steered) ++here;
            e.encode(list.back());
        }
        if (here == 0) continue;
        found += here;
        EXPECT_TRUE(decodes_back<Coder>(e.flush(), list));
        if (::testing::Test::HasFailure()) break;
    }
    return found;
}

template <class Coder>
class RenormBounds : public ::testing::Test {};
template <class Coder>
using declares_renorm_bounds = std::bool_constant<has_renorm_bounds<Coder>>;
using renorm_bound_coders = coders_where<declares_renorm_bounds>;
TYPED_TEST_SUITE(RenormBounds, renorm_bound_coders, by_coder_name);

// Shares of exactly each bound - 1, bound and bound + 1, steered in among
// the random intervals, where the encoder takes one renormalisation step
// more or not; a decoder that decides otherwise at the bound loses its
// place, and the sequence decodes back wrongly.
TYPED_TEST(RenormBounds, SharesAtEachBoundDecodeBack) {
    for (uint32_t bound : TypeParam::renorm_bounds) {
        for (int delta : {-1, 0, 1}) {
            const uint64_t width = uint64_t{bound} + delta;
            SCOPED_TRACE(testing::Message() << "share of " << width << ", bound " << bound);
            auto steer = [&](const TypeParam& c, size_t) { return interval_of_width(c, width); };
            EXPECT_GE(decode_steered<TypeParam>(steer, 4), 4);
        }
    }
}

// A share whose narrowed low (at_end false) or end, low + range (at_end
// true), is exactly `point`, searched over the totals next to the
// proportional count: one count wide, or as wide as it can be (reaching the
// other end of the interval), so that it can also straddle the points.
template <class Coder>
std::optional<interval> interval_reaching(const Coder& coder, uint64_t point, bool at_end, bool wide) {
    const coder_window w = coder.narrowed(0, 1, 1);  // the whole interval
    if (point <= w.low || point >= w.low + w.range) return std::nullopt;
    for (uint32_t tot = 2; tot <= 2048; ++tot) {
        const uint64_t estimate = (point - w.low) * tot / w.range;
        for (uint64_t e = estimate == 0 ? 0 : estimate - 1; e <= estimate + 1 && e <= tot; ++e) {
            const uint32_t c = static_cast<uint32_t>(e);  // the count at the point
            if (at_end ? c == 0 : c == tot) continue;
            const interval i = at_end ? (wide ? interval{0, c, tot} : interval{c - 1, 1, tot})
                                      : (wide ? interval{c, tot - c, tot} : interval{c, 1, tot});
            const coder_window n = coder.narrowed(i.cum_freq, i.freq, i.tot_freq);
            if ((at_end ? n.low + n.range : n.low) == point) return i;
        }
    }
    return std::nullopt;
}

template <class Coder>
class RenormPoints : public ::testing::Test {};
template <class Coder>
using declares_renorm_points = std::bool_constant<has_narrowed<Coder>>;
using renorm_point_coders = coders_where<declares_renorm_points>;
TYPED_TEST_SUITE(RenormPoints, renorm_point_coders, by_coder_name);

// The bitwise coders' form of the test above: a share whose low, or whose
// end, lies exactly at each point - 1, point and point + 1, where the
// doubling steps settle a bit, count a pending one or neither.
TYPED_TEST(RenormPoints, SharesAtEachPointDecodeBack) {
    for (uint32_t point : TypeParam::renorm_points) {
        for (int delta : {-1, 0, 1}) {
            for (bool at_end : {false, true}) {
                const uint64_t target = uint64_t{point} + delta;
                SCOPED_TRACE(testing::Message() << (at_end ? "end" : "low") << " at " << target);
                auto steer = [&](const TypeParam& c, size_t n) {
                    return interval_reaching(c, target, at_end, n % 8 == 3);
                };
                EXPECT_GE(decode_steered<TypeParam>(steer, 3), 3);
            }
        }
    }
}

}  // namespace
