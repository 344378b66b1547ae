// Cold runs: the program's steps from a file, checked like the warm runs.
#include <gtest/gtest.h>

#include "PLATFORM/platform_bench.h"
#include "bench/cold_runs.h"
#include "bench/synthetic.h"
#include "tests/coder_harness.h"
#include "tests/typed_coders.h"

namespace {

template <class T>
struct Cold : ::testing::Test {};

TYPED_TEST_SUITE(Cold, all_coder_types, by_coder_name);

TYPED_TEST(Cold, RoundTripsFromFiles) {
    const bytes input = make_synthetic("skewed", 20000);
    coder_measurement m;
    m.container_bytes = encode_payload<TypeParam>(input).size() + HEADER_BYTES;
    load_input(input);
    cold_files files("skewed");
    run_plan plan;
    plan.iterations = 2;
    measure_cold<TypeParam>(files, plan, m);
    EXPECT_EQ(m.cold_encode.runs, 2u);
    EXPECT_EQ(m.cold_decode.runs, 2u);
    EXPECT_GT(m.cold_decode.median_seconds, 0);
    // The container the decode runs read is the encoder's.
    EXPECT_EQ(out_stream.len, input.size());
    EXPECT_EQ(bytes(out_stream.data, out_stream.data + out_stream.len), input);
}

TEST(ColdCheck, ASizeUnlikeTheWarmRunsIsAnError) {
    load_input(make_synthetic("text", 5000));
    cold_files files("text");
    coder_measurement m;
    m.container_bytes = 7;  // not what clrf writes
    try {
        measure_cold<clrf>(files, run_plan{}, m);
        FAIL() << "no error for a cold container unlike the warm one";
    } catch (const verification_error& e) {
        EXPECT_NE(std::string(e.what()).find("unlike the warm runs"), std::string::npos) << e.what();
    }
}

TEST(ColdCheck, FaultsAreCounted) {
    // Touching fresh pages raises the count (where the system has one).
    const uint64_t before = platform_minor_faults();
    std::vector<uint8_t> fresh(1 << 26, 1);  // above the most the allocator keeps for reuse
    if (before == 0) GTEST_SKIP() << "this system does not tell its page faults";
    EXPECT_GT(platform_minor_faults(), before);
    EXPECT_EQ(fresh[12345], 1);
}

}  // namespace
