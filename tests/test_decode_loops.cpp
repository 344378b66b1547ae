// Each decode loop that the run-time choice can take (MODEL/model_width.h)
// restores every coder's payloads, whichever loop this run's choice took:
// ctest's forced widths reach the 128-bit loop and the one chosen for the
// 256-bit steps, and here the two 256-bit loops, with and without the
// bit-manipulation instructions, are called directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "CODER/all_coders.h"
#include "generators/generated_inputs.h"
#include "tests/coder_harness.h"
#include "tests/typed_coders.h"

namespace {

#if defined(TALVORN_MODEL_AVX2)
template <class Coder>
class DecodeLoops : public ::testing::Test {};

TYPED_TEST_SUITE(DecodeLoops, all_coder_types, by_coder_name);

template <class Coder, class Loop>
void expect_loop_restores(Loop loop) {
    for (input_kind kind : {input_kind::text, input_kind::skewed, input_kind::random, input_kind::runs,
                            input_kind::executable}) {
        SCOPED_TRACE(input_kind_name(kind));
        const bytes input = generate_input(kind, 300000, 29);
        const bytes payload = encode_payload<Coder>(input);
        load_input(payload);
        out_stream_allocate(static_cast<uint32_t>(input.size()));
        Coder coder{};
        loop(coder);
        const bytes output(out_stream.data, out_stream.data + out_stream.len);
        ASSERT_EQ(output.size(), input.size());
        ASSERT_TRUE(output == input) << "first difference at byte "
                                     << (std::mismatch(input.begin(), input.end(), output.begin()).first - input.begin());
        ASSERT_LE(in_stream.pos, payload.size() + Coder::max_overread);
    }
}

TYPED_TEST(DecodeLoops, With256BitSteps) {
    if (!model_avx2_usable()) GTEST_SKIP() << "this processor does not run AVX2";
    expect_loop_restores<TypeParam>([](TypeParam& c) { model_decode_run_avx2(c); });
}

TYPED_TEST(DecodeLoops, With256BitStepsAndBitManipulation) {
    if (!model_avx2_usable() || !model_bmi_usable()) GTEST_SKIP() << "this processor does not run AVX2, BMI1, BMI2 and LZCNT";
    expect_loop_restores<TypeParam>([](TypeParam& c) { model_decode_run_avx2_bmi(c); });
}
#endif

}  // namespace
