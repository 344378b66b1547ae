// The ideal code of the model's intervals, each coder's loss over it, and the
// coder alone on the recorded intervals.
#include <gtest/gtest.h>

#include <cmath>

#include "CODER/all_coders.h"
#include "CODER/coder_traits.h"
#include "bench/bench_coders.h"
#include "bench/coder_alone.h"
#include "bench/interval_trace.h"
#include "bench/loss_split.h"
#include "bench/measure.h"
#include "bench/results.h"
#include "bench/synthetic.h"
#include "tests/coder_harness.h"
#include "tests/typed_coders.h"

namespace {

interval_trace trace_of(const bytes& input) {
    load_input(input);
    return record_intervals();
}

// A run of n equal bytes, n <= 256 so that no rescale comes, by hand: the
// first byte is the escape (1 of 1, no bits) and its index among the 257
// unseen symbols; it then has count 4 and the escape 5, and every later byte
// is a hit of count 4 + 8i in a total of 9 + 8i, each growing by 8.
double run_ideal_by_hand(size_t n) {
    if (n == 0) return 0;
    double bits = std::log2(257.0);
    for (size_t i = 0; i + 1 < n; ++i) bits += std::log2((9.0 + 8.0 * i) / (4.0 + 8.0 * i));
    return bits;
}

TEST(Ideal, RunOfOneByteValue) {
    struct ideal_case {
        size_t length;
        double bits;
    };
    const ideal_case cases[] = {
        {0, 0},
        {1, std::log2(257.0)},
        {2, std::log2(257.0) + std::log2(9.0 / 4.0)},
        {3, std::log2(257.0) + std::log2(9.0 / 4.0) + std::log2(17.0 / 12.0)},
        {200, run_ideal_by_hand(200)},
        {256, run_ideal_by_hand(256)},
    };
    for (const ideal_case& c : cases) {
        SCOPED_TRACE(c.length);
        const interval_trace trace = trace_of(bytes(c.length, 0x61));
        EXPECT_EQ(trace.size(), c.length == 0 ? 0 : c.length + 1);
        EXPECT_NEAR(ideal_bits(trace), c.bits, 1e-9);
    }
}

TEST(Ideal, RecordsWhatTheModelHandsOver) {
    // Two new bytes, then a hit: escape and index twice (b is the 98th of the
    // unseen once a has left them), then b behind a, both of count 4.
    const interval_trace trace = trace_of(to_bytes("abb"));
    ASSERT_EQ(trace.size(), 5u);
    const uint16_t expected[5][3] = {{0, 1, 1}, {'a', 1, 257}, {4, 5, 9}, {'b' - 1, 1, 256}, {4, 4, 17}};
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(trace[i].cum, expected[i][0]);
        EXPECT_EQ(trace[i].freq, expected[i][1]);
        EXPECT_EQ(trace[i].tot, expected[i][2]);
    }
}

TEST(Ideal, LossFigures) {
    // 1000 ideal bits: a 125-byte payload at best, 129 bytes with the header.
    EXPECT_EQ(ideal_container_bytes(1000), 129u);
    EXPECT_EQ(ideal_container_bytes(1000.5), 130u);
    EXPECT_EQ(loss_bytes(131, 1000), 2);
    EXPECT_DOUBLE_EQ(loss_bits(131, 1000), 8.0 * 127 - 1000);
    EXPECT_DOUBLE_EQ(*loss_ppm(131, 1000), 16000);
    EXPECT_LT(loss_bits(128, 1000), 0);  // a coder below the ideal shows it
    EXPECT_FALSE(loss_ppm(4, 0));
}

TEST(LossSplit, Checkpoints) {
    EXPECT_TRUE(loss_checkpoints(0).empty());
    EXPECT_EQ(loss_checkpoints(3), (std::vector<size_t>{1, 2, 3}));
    const std::vector<size_t> ends = loss_checkpoints(640);
    ASSERT_EQ(ends.size(), LOSS_POINTS);
    EXPECT_EQ(ends.front(), 10u);
    EXPECT_EQ(ends.back(), 640u);
}

TEST(LossSplit, FitsTheLine) {
    // A loss of 40 + k / 2 bits after k intervals, with bytes that rise
    // unevenly: the fit finds the line through it exactly.
    const std::vector<size_t> ends = {100, 200, 300, 400, 1000};
    std::vector<uint64_t> bytes;
    std::vector<double> ideal;
    for (size_t k : ends) {
        bytes.push_back(k * k / 50 + 9);
        ideal.push_back(8.0 * static_cast<double>(bytes.back()) - (40 + 0.5 * static_cast<double>(k)));
    }
    const loss_split fit = fit_loss(ends, bytes, ideal);
    EXPECT_NEAR(fit.fixed_bits, 40, 1e-6);
    EXPECT_NEAR(fit.growing_bits_per_interval, 0.5, 1e-9);
    // One end: all of it is fixed.
    EXPECT_NEAR(fit_loss({7}, {5}, {30}).fixed_bits, 10, 1e-12);
    EXPECT_EQ(fit_loss({}, {}, {}).fixed_bits, 0);
}

template <class T>
struct CoderAgainstIdeal : ::testing::Test {};

TYPED_TEST_SUITE(CoderAgainstIdeal, all_coder_types, by_coder_name);

std::vector<bytes> ordinary_inputs() {
    std::vector<bytes> inputs;
    for (const std::string& name : synthetic_names()) inputs.push_back(make_synthetic(name, 40000));
    bytes mixed;  // a few short runs among new and seen bytes
    for (uint32_t i = 0; i < 5000; ++i) mixed.push_back(static_cast<uint8_t>(i % 7 == 0 ? 0 : (i * i) >> 5));
    inputs.push_back(mixed);
    return inputs;
}

// On ordinary inputs a coder loses at most its start and flush (under 16
// bytes for every coder here) and a few bits per thousand intervals; it
// never comes out below the ideal.
TYPED_TEST(CoderAgainstIdeal, LossIsSmallAndNotNegative) {
    for (const bytes& input : ordinary_inputs()) {
        SCOPED_TRACE(input.size());
        const double ideal = ideal_bits(trace_of(input));
        const uint64_t container = encode_payload<TypeParam>(input).size() + HEADER_BYTES;
        const double loss = loss_bits(container, ideal);
        EXPECT_GE(loss, 0);
        EXPECT_LE(loss, 128 + 1e-3 * static_cast<double>(input.size()));
    }
}

// Whether the coder alone decodes `trace` from in_stream with every count in
// its interval; a coder that checks its counts may instead throw.
template <class Coder>
bool decodes_inside(const bytes& padded_payload, size_t payload_size, const interval_trace& trace) {
    in_stream_view(padded_payload.data(), static_cast<uint32_t>(payload_size));
    Coder coder{};
    try {
        return decode_intervals(coder, trace);
    } catch (const corrupt_input&) {
        return false;
    }
}

// The coder alone on the recorded intervals writes its payload exactly, and
// its decoder's counts all lie in their intervals; a stream that differs by
// one interval is caught.
TYPED_TEST(CoderAgainstIdeal, AloneReplaysThePayload) {
    const bytes input = make_synthetic("text", 20000);
    const bytes payload = encode_payload<TypeParam>(input);
    interval_trace trace = trace_of(input);
    out_stream_allocate(static_cast<uint32_t>(2 * input.size()));
    TypeParam coder{};
    encode_intervals(coder, trace);
    EXPECT_EQ(bytes(out_stream.data, out_stream.data + out_stream.len), payload);

    bytes padded = payload;
    padded.resize(payload.size() + IN_STREAM_TAIL, 0);
    EXPECT_TRUE(decodes_inside<TypeParam>(padded, payload.size(), trace));

    // A different count in the middle: the decoder sees the coded interval,
    // not the changed one.
    coded_interval& changed = trace[trace.size() / 2];
    changed.cum = static_cast<uint16_t>(changed.cum + changed.freq <= changed.tot - changed.freq
                                            ? changed.cum + changed.freq
                                            : 0);
    EXPECT_FALSE(decodes_inside<TypeParam>(padded, payload.size(), trace));
}

// The loss as if the stream ended early is what encoding only that much of
// it writes; the start and flush cost at most 16 bytes, and the growing
// part stays below what the coder declares (1 bit per 10,000 intervals
// unless it says otherwise).
TYPED_TEST(CoderAgainstIdeal, LossAtEarlyEnds) {
    const interval_trace trace = trace_of(make_synthetic("text", 30000));
    out_stream_allocate(1 << 16);
    const std::vector<size_t> ends = {1, 2, 17, trace.size() / 3, trace.size()};
    const std::vector<uint64_t> bytes = payload_bytes_at<TypeParam>(trace, ends);
    ASSERT_EQ(bytes.size(), ends.size());
    for (size_t i = 0; i < ends.size(); ++i) {
        SCOPED_TRACE(ends[i]);
        const interval_trace prefix(trace.begin(), trace.begin() + static_cast<ptrdiff_t>(ends[i]));
        out_stream_rewind();
        TypeParam coder{};
        encode_intervals(coder, prefix);
        EXPECT_EQ(bytes[i], out_stream.len);
    }
    const loss_reference reference = loss_reference_of(trace);
    out_stream_rewind();
    const loss_split fit =
        fit_loss(reference.ends, payload_bytes_at<TypeParam>(trace, reference.ends), reference.ideal_bits);
    EXPECT_GE(fit.fixed_bits, -8);  // the line may pass a little below the first ends' rounding
    EXPECT_LE(fit.fixed_bits, 128);
    EXPECT_LT(std::fabs(fit.growing_bits_per_interval), growing_loss_bits<TypeParam>())
        << "bits lost per interval beyond the start and flush; a coder that loses more by design "
           "declares growing_loss_bits (CODER/coder_traits.h)";
}

TYPED_TEST(CoderAgainstIdeal, MeasuredAloneMatchesTheFullRun) {
    const bytes input = make_synthetic("skewed", 30000);
    load_input(input);
    input_session session("skewed");
    const interval_trace trace = record_intervals();
    const auto& names = coder_names();
    const size_t index = static_cast<size_t>(std::find(names.begin(), names.end(), TypeParam::name) - names.begin());
    run_plan plan;
    plan.iterations = 2;
    const coder_measurement m = measure_coder_at(index, session, plan, trace, loss_reference_of(trace));
    EXPECT_EQ(m.container_bytes, encode_payload<TypeParam>(input).size() + HEADER_BYTES);
    EXPECT_EQ(m.alone_encode.runs, 2u);
    EXPECT_EQ(m.alone_decode.runs, 2u);
    EXPECT_GT(m.alone_decode.median_cycles, 0);

    // The intervals of another input are not this container's: an error.
    load_input(make_synthetic("text", 30000));
    input_session other("text");
    try {
        measure_coder_at(index, other, plan, trace, loss_reference_of(trace));
        FAIL() << "the coder alone wrote another payload unnoticed";
    } catch (const verification_error& e) {
        EXPECT_NE(std::string(e.what()).find("unlike the payload"), std::string::npos) << e.what();
    }
}

}  // namespace
