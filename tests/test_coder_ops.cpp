// Every coder's operations, driven directly with long random interval
// sequences: each interval decodes back and the decoder reads what the encoder
// wrote. Most intervals reach the top of their total, so the coded value keeps
// running into long stretches of 0xFF bytes, where clamps, held-back bytes and
// carries happen.
#include <gtest/gtest.h>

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

// Short sequences end in every kind of state, so the flush meets them all.
TYPED_TEST(CoderOps, ShortSequencesDecodeBack) {
    for (uint64_t seed = 0; seed < 3000; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        interval_source source(seed, 90);
        auto [list, payload] = encode_from<TypeParam>(source, seed % 40);
        ASSERT_TRUE(decodes_back<TypeParam>(payload, list));
    }
}

}  // namespace
