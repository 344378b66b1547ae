// Measuring through the process-wide streams: the sizes are the
// programs' container sizes, every round trip is checked, and a broken
// round trip stops the bench with an error.
#include <gtest/gtest.h>


#include "CODER/all_coders.h"
#include "IOLIB/io_ramd.h"
#include "bench/bench_coders.h"
#include "bench/measure.h"
#include "bench/model_only_coder.h"
#include "bench/synthetic.h"
#include "tests/coder_harness.h"
#include "tests/typed_coders.h"

// Hands back the first entry or the escape for every interval: the decoder
// gets a different byte sequence of the same length, never a crash.
struct lossy_coder : model_only {
    static constexpr const char* name = "lossy";
    void coder_encode(uint32_t, uint32_t freq, uint32_t tot_freq) { model_only::coder_encode(0, freq, tot_freq); }
};

namespace {

// Inputs with something for every path of the model: new bytes, seen bytes,
// rescales (over 2048 counts), long runs; and the empty input.
std::vector<bytes> sample_inputs() {
    return {
        {},
        to_bytes("a"),
        to_bytes("abracadabra"),
        make_synthetic("skewed", 150),
        make_synthetic("text", 20000),
        make_synthetic("random", 5000),
        make_synthetic("runs", 30000),
    };
}

run_plan quick_plan(uint32_t iterations = 2) {
    run_plan p;
    p.warmup = 1;
    p.iterations = iterations;
    return p;
}

template <class T>
struct Measure : ::testing::Test {};

TYPED_TEST_SUITE(Measure, all_coder_types, by_coder_name);

TYPED_TEST(Measure, SizeIsHeaderAndPayload) {
    for (const bytes& input : sample_inputs()) {
        SCOPED_TRACE(input.size());
        const size_t payload = encode_payload<TypeParam>(input).size();
        load_input(input);
        input_session session("sample");
        coder_measurement m = measure_coder<TypeParam>(session, quick_plan());
        EXPECT_EQ(m.coder, TypeParam::name);
        EXPECT_EQ(m.container_bytes, payload + 4);
        EXPECT_EQ(m.encode.runs, 2u);
        EXPECT_EQ(m.decode.runs, 2u);
    }
}

TEST(MeasureModelAlone, ReplaysTheModelPath) {
    for (const bytes& input : sample_inputs()) {
        SCOPED_TRACE(input.size());
        load_input(input);
        input_session session("sample");
        coder_measurement m = measure_model_alone(session, quick_plan());
        // One interval per byte, and one more for each escape: at least one
        // per byte value, exactly one before the first rescale (the counts
        // pass 2048 only after some 250 bytes), when no value has fallen
        // back to unseen.
        bytes distinct = input;
        std::sort(distinct.begin(), distinct.end());
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        if (input.size() < 200) {
            EXPECT_EQ(m.intervals, input.size() + distinct.size());
        } else {
            EXPECT_GE(m.intervals, input.size() + distinct.size());
            EXPECT_LE(m.intervals, 2 * input.size());
        }
        EXPECT_EQ(m.container_bytes, 4u);
    }
}

TEST(MeasureVerification, MismatchIsAnError) {
    load_input(to_bytes("a round trip that comes back different"));
    std::vector<uint32_t> trace;
    lossy_coder coder;
    model_only_attach_trace(coder, in_stream.len, trace);
    input_session session("broken");
    try {
        measure_coder(session, quick_plan(), coder);
        FAIL() << "no error for a round trip that failed";
    } catch (const verification_error& e) {
        EXPECT_NE(std::string(e.what()).find("round trip failed"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("broken"), std::string::npos) << e.what();
    }
}

TEST(MeasureVerification, NoVerifySkipsTheComparison) {
    load_input(to_bytes("a round trip that comes back different"));
    std::vector<uint32_t> trace;
    lossy_coder coder;
    model_only_attach_trace(coder, in_stream.len, trace);
    input_session session("broken");
    run_plan plan = quick_plan();
    plan.verify = false;
    EXPECT_NO_THROW(measure_coder(session, plan, coder));
}

TEST(MeasurePlan, CountsTimedRunsOnly) {
    load_input(make_synthetic("skewed", 4000));
    input_session session("skewed");
    run_plan plan = quick_plan(3);
    plan.warmup = 2;
    EXPECT_EQ(measure_coder<pindor>(session, plan).encode.runs, 3u);
    EXPECT_EQ(session.measure_copy(plan).runs, 3u);
}

TEST(MeasurePlan, InterleavedTurnsTakeOneTimedRunEach) {
    load_input(make_synthetic("text", 4000));
    input_session session("text");
    run_plan plan = quick_plan(3);
    plan.warmup = 2;
    plan.interleave = true;
    measured_runs runs;
    clrf coder;
    // The first turn makes the warm-up runs alone, every later turn an
    // untimed run and one timed run.
    const std::vector<uint32_t> made = {2, 4, 6, 8};
    for (size_t turn = 0; turn < made.size(); ++turn) {
        EXPECT_FALSE(plan_done(plan, runs));
        coder_turn(session, plan, runs, coder);
        EXPECT_EQ(runs.made, made[turn]);
        EXPECT_EQ(runs.encode.seconds.size(), turn);
        EXPECT_EQ(runs.decode.seconds.size(), turn);
    }
    EXPECT_TRUE(plan_done(plan, runs));
    // Back to back, one turn takes them all.
    plan.interleave = false;
    measured_runs all;
    coder_turn(session, plan, all, coder);
    EXPECT_EQ(all.made, 5u);
    EXPECT_TRUE(plan_done(plan, all));
    measured_runs copies;
    plan.interleave = true;
    session.copy_turn(plan, copies);
    EXPECT_EQ(copies.made, 2u);
    EXPECT_EQ(copies.encode.seconds.size(), 0u);
    session.copy_turn(plan, copies);
    EXPECT_EQ(copies.made, 4u);
    EXPECT_EQ(copies.encode.seconds.size(), 1u);
}

// Inputs measured in the same rounds keep a session each; each encodes into
// an encode buffer of its own, as back to back, not into the one the last
// session allocated, and its runs still check against its own containers.
TEST(MeasurePlan, SessionsAliveTogetherEncodeIntoTheirOwnBuffers) {
    bytes kept = make_synthetic("text", 20000);
    const size_t length = kept.size();
    kept.resize(length + IN_STREAM_TAIL, 0);
    in_stream_view(kept.data(), static_cast<uint32_t>(length));
    input_session text("text");
    load_input(make_synthetic("random", 5000));
    input_session random("random");

    text.begin_encode();
    const uint8_t* text_buffer = out_stream.data;
    random.begin_encode();
    EXPECT_NE(out_stream.data, text_buffer);
    text.begin_encode();
    EXPECT_EQ(out_stream.data, text_buffer);

    const run_plan plan = quick_plan();
    EXPECT_EQ(measure_coder<pindor>(text, plan).encode.runs, 2u);
    EXPECT_EQ(measure_coder<pindor>(random, plan).encode.runs, 2u);
}

TEST(MeasurePlan, MinTimeRunsUntilEachDirectionTookIt) {
    load_input(make_synthetic("text", 4000));
    input_session session("text");
    run_plan plan;
    plan.warmup = 0;
    plan.min_seconds = 0.02;
    // One run of 4000 bytes takes far less than 20 ms: the time, not a
    // count, must have ended the runs.
    coder_measurement m = measure_coder<clrf>(session, plan);
    EXPECT_GT(m.encode.runs, 2u);
    EXPECT_EQ(m.decode.runs, m.encode.runs);
    EXPECT_NE(m.encode.runs, run_plan{}.iterations);
}

TEST(MeasureSession, GivesTheStreamsBack) {
    load_input(to_bytes("abracadabra"));
    const uint8_t* source = in_stream.data;
    {
        input_session session("sample");
        measure_coder<vorkade>(session, quick_plan());
    }
    EXPECT_EQ(in_stream.data, source);
    EXPECT_EQ(in_stream.len, 11u);
    // The next input's buffers can be allocated: nothing points at freed or
    // foreign memory.
    load_input(to_bytes("next"));
    out_stream_allocate(8);
    EXPECT_EQ(out_stream.capacity, 8u);
}

}  // namespace
