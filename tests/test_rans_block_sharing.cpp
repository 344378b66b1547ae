// rans encoders alive at once, each keeping the intervals of its block (one
// of a few in static storage, CODER/rans_block.h): two made apart, and an
// encoder with copies tried on it and dropped, write what each writes alone,
// across a block's end; an encoder whose kept intervals a copy has started a
// new block over, or that adds beside a copy that adds too, stops the
// process rather than code intervals that are not its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "CODER/encode_on_copy.h"
#include "CODER/rans.h"
#include "tests/interval_harness.h"

namespace {

interval_list random_intervals(uint32_t seed, size_t n) {
    std::mt19937 rng(seed);
    interval_list list;
    while (list.size() < n) {
        const uint32_t tot = 2 + static_cast<uint32_t>(rng() % 2047);
        const uint32_t freq = 1 + static_cast<uint32_t>(rng() % tot);
        list.push_back({static_cast<uint32_t>(rng() % (tot - freq + 1)), freq, tot});
    }
    return list;
}

// An encoder whose bytes are taken out of out_stream as it writes them, so
// that encoders alive at once each keep their own.
struct encoder_apart {
    rans coder;
    bytes written;

    template <class Step>
    void run(Step step) {
        const uint32_t len = out_stream.len;
        out_stream_reserve(coder.output_reserve());
        step(coder);
        written.insert(written.end(), out_stream.data + len, out_stream.data + out_stream.len);
        out_stream_cut(len);
    }
    void init() {
        run([](rans& c) { c.coder_init_encoder(); });
    }
    void encode(const interval& i) {
        run([&](rans& c) { c.coder_encode(i.cum_freq, i.freq, i.tot_freq); });
    }
    void flush() {
        run([](rans& c) { c.coder_flush(); });
    }
};

// Past one block's end, and so into the room of another.
constexpr size_t LONG = RANS_BLOCK + RANS_BLOCK / 2;

TEST(RansBlockSharing, TwoEncodersMadeApartWriteWhatEachWritesAlone) {
    const interval_list first = random_intervals(1, LONG);
    const interval_list second = random_intervals(2, LONG);
    out_stream_allocate(1024);
    encoder_apart a;
    encoder_apart b;
    a.init();
    b.init();
    for (size_t k = 0; k < LONG; ++k) {
        a.encode(first[k]);
        b.encode(second[k]);
    }
    a.flush();
    b.flush();
    EXPECT_EQ(a.written, encode_intervals<rans>(first)) << "the first";
    EXPECT_EQ(b.written, encode_intervals<rans>(second)) << "the second";
}

// Copies tried on the encoder as the tests and the bench try them: up to
// two intervals of another list and a flush, then dropped; also where the
// copy codes the block to its end, but adds nothing after that end (its
// first interval there would be written over the original's first).
TEST(RansBlockSharing, CopiesTriedAndDroppedLeaveTheOriginalsIntervals) {
    const interval_list list = random_intervals(3, LONG);
    const interval_list other = random_intervals(4, 2);
    out_stream_allocate(1024);
    encoder_apart a;
    a.init();
    for (size_t k = 0; k < LONG; ++k) {
        if (k % 1000 == 0 || k + 2 >= RANS_BLOCK) {
            const size_t room = RANS_BLOCK - k % RANS_BLOCK;
            (void)encode_on_copy(a.coder, [&](rans& trial) {
                for (size_t t = 0; t < other.size() && t < room; ++t) {
                    trial.coder_encode(other[t].cum_freq, other[t].freq, other[t].tot_freq);
                }
                trial.coder_flush();
            });
        }
        a.encode(list[k]);
    }
    a.flush();
    EXPECT_EQ(a.written, encode_intervals<rans>(list));
}

// The death tests run each case in a child; `prepare` leaves the encoders
// there as the case needs them, `last` is what must stop the process.
TEST(RansBlockSharingDeathTest, AnEncoderWhoseBlockACopyStartedAnewStops) {
    const interval_list list = random_intervals(5, 200);
    out_stream_allocate(1024);
    encoder_apart a;
    a.init();
    for (size_t k = 0; k < 100; ++k) a.encode(list[k]);
    encoder_apart copy = a;
    copy.init();
    copy.encode(list[0]);
    EXPECT_DEATH(a.flush(), "a copy of this encoder started a new block over the intervals it kept");
}

#if defined(NDEBUG)
TEST(RansBlockSharingDeathTest, DebugBuildChecksEveryAdd) { GTEST_SKIP() << "a debug build checks every add"; }
#else
TEST(RansBlockSharingDeathTest, DebugBuildChecksEveryAdd) {
    const interval_list list = random_intervals(6, RANS_BLOCK + 1);
    out_stream_allocate(1024);
    {
        SCOPED_TRACE("the copy and its original both adding");
        encoder_apart a;
        a.init();
        for (size_t k = 0; k < 100; ++k) a.encode(list[k]);
        encoder_apart copy = a;
        copy.encode(list[100]);
        EXPECT_DEATH(a.encode(list[100]), "two encoders add to one block of intervals");
    }
    {
        SCOPED_TRACE("a copy adding past the block's end");
        encoder_apart a;
        a.init();
        for (size_t k = 0; k < 100; ++k) a.encode(list[k]);
        encoder_apart copy = a;
        for (size_t k = 100; k < list.size(); ++k) copy.encode(list[k]);
        copy = encoder_apart{};
        EXPECT_DEATH(a.flush(), "a copy of this encoder started a new block over the intervals it kept");
    }
}
#endif

}  // namespace
