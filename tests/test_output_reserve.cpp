// No coder writes more than its output_reserve() promises: from every state
// met over adversarial interval sequences, the next input byte (one interval,
// or an escape and an index) and then a flush, tried on a copy, write at most
// what the reserve said before them. The encode loop makes room for exactly
// that much, so a reserve too small would write past the buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "CODER/encode_on_copy.h"
#include "tests/interval_harness.h"

namespace {

template <class Coder>
class OutputReserve : public ::testing::Test {};

TYPED_TEST_SUITE(OutputReserve, all_coder_types, by_coder_name);

// One input byte as the model codes it: a seen byte's interval, or the escape
// (at the top of its total) followed by the new byte's index among n unseen
// entries (freq 1, n from 2 to 257).
struct byte_intervals {
    interval first;
    bool escape;
    interval index;
};

struct sequence_kind {
    const char* name;
    uint32_t top_percent;     // of the first intervals, steered as interval_source does
    uint32_t escape_percent;  // bytes that are new
    bool extreme_index;       // the index at the first or last unseen entry of 257
};

constexpr sequence_kind kinds[] = {
    {"steered, some new bytes", 90, 20, false},
    {"steered hard, no new bytes", 98, 0, false},
    {"steered, every byte new at an extreme index", 95, 100, true},
    {"unsteered, every byte new", 0, 100, true},
};

// Bytes written from `coder`'s state by `b` and a flush; the stream is left
// as it was. Room beyond any reserve is made first, so that a reserve too
// small shows as a count here, not as a write past the buffer.
template <class Coder>
uint32_t written_by_byte_and_flush(const Coder& coder, const byte_intervals& b) {
    return encode_on_copy(coder, [&](Coder& trial) {
               trial.coder_encode(b.first.cum_freq, b.first.freq, b.first.tot_freq);
               if (b.escape) trial.coder_encode(b.index.cum_freq, b.index.freq, b.index.tot_freq);
               trial.coder_flush();
           }, 4096).written;
}

TYPED_TEST(OutputReserve, NoByteAndFlushWritesMoreThanReserved) {
    for (const sequence_kind& kind : kinds) {
        for (uint64_t seed = 1; seed <= 8; ++seed) {
            SCOPED_TRACE(testing::Message() << kind.name << ", seed " << seed);
            interval_source source(seed, kind.top_percent);
            std::mt19937_64 rng(seed);
            interval_encoder<TypeParam> e(1 << 16);
            for (size_t n = 0; n < 3000; ++n) {
                byte_intervals b{source.next(e.coder), rng() % 100 < kind.escape_percent, {}};
                const uint32_t unseen = 2 + static_cast<uint32_t>(rng() % 256);
                const uint32_t at = kind.extreme_index ? (rng() % 2 == 0 ? 0 : unseen - 1)
                                                       : static_cast<uint32_t>(rng() % unseen);
                b.index = {at, 1, unseen};
                const uint32_t reserve = e.coder.output_reserve();
                const uint32_t written = written_by_byte_and_flush(e.coder, b);
                ASSERT_LE(written, reserve) << "byte " << n << ": " << b.first << (b.escape ? " and " : "")
                                            << (b.escape ? testing::PrintToString(b.index) : "");
                e.encode(b.first);
                if (b.escape) e.encode(b.index);
            }
        }
    }
}

// The costliest bytes the model can make: each one new, its escape of freq 1
// among the largest total, its index at an end of 257, so that a coder
// writes as many bytes per interval as it ever does. Long enough to pass
// the ends of a block-wise coder's blocks, with the reserve checked at every
// byte of the first thousands and at a spread of bytes after them.
TYPED_TEST(OutputReserve, NarrowestIntervalsWriteNoMoreThanReserved) {
    std::mt19937_64 rng(7);
    interval_encoder<TypeParam> e(1 << 16);
    for (size_t n = 0; n < 40000; ++n) {
        const byte_intervals b{{static_cast<uint32_t>(rng() % CODER_MAX_TABLE_TOTAL), 1, CODER_MAX_TABLE_TOTAL},
                               true,
                               {rng() % 2 == 0 ? 0 : CODER_MAX_INDEX_TOTAL - 1, 1, CODER_MAX_INDEX_TOTAL}};
        if (n < 3000 || n % 997 == 0 || n % 32768 > 32760) {
            const uint32_t reserve = e.coder.output_reserve();
            ASSERT_LE(written_by_byte_and_flush(e.coder, b), reserve) << "byte " << n;
        }
        e.encode(b.first);
        e.encode(b.index);
    }
}

}  // namespace
