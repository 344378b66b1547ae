// The choice of the model's vector width (MODEL/model_width.h): what each value
// of TALVORN_MODEL_WIDTH gives on a processor with and without the 256-bit
// steps, and that the width this test program was asked for is the one its
// loops take. ctest runs the whole program once per forced width, so every
// test that codes through encode_file and decode_file covers both loops.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "MODEL/model_width.h"

namespace {

// A width of 256 forced in the environment where this build or processor
// cannot run it skips the whole run. Any other refusal (a value that names no
// width) fails ForcedWidthIsTaken below.
class forced_width_check : public ::testing::Environment {
public:
    void SetUp() override {
        const char* forced = std::getenv("TALVORN_MODEL_WIDTH");
        if (model_widths().refused != nullptr && std::strcmp(forced, "256") == 0) GTEST_SKIP() << model_widths().refused;
    }
};

[[maybe_unused]] const auto* const registered = ::testing::AddGlobalTestEnvironment(new forced_width_check);

constexpr model_width n8 = model_width::lanes8;
constexpr model_width n16 = model_width::lanes16;

struct width_case {
    const char* forced;  // nullptr: unset
    bool wide_runs;
    bool bmi_runs;
    model_width encode;
    model_width decode;
    bool decode_bmi;
    const char* refusal_part;  // a part of the refusal, or nullptr
};

TEST(ModelWidth, EachValueOnEachProcessor) {
    const model_width_choice pref = model_width_preferred;
#if defined(TALVORN_MODEL_AVX2)
    const char* unrunnable = "this processor does not run AVX2";
#else
    const char* unrunnable = "this build has no 256-bit steps";
#endif
    const bool pref_bmi = pref.decode == n16;  // with the bit-manipulation instructions there
    const width_case cases[] = {
        {nullptr, true, true, pref.encode, pref.decode, pref_bmi, nullptr},
        {nullptr, true, false, pref.encode, pref.decode, false, nullptr},
        {"", true, true, pref.encode, pref.decode, pref_bmi, nullptr},
        {"auto", true, true, pref.encode, pref.decode, pref_bmi, nullptr},
        {"128", true, true, n8, n8, false, nullptr},
        {"256", true, true, n16, n16, true, nullptr},
        {"256", true, false, n16, n16, false, nullptr},
        {nullptr, false, true, n8, n8, false, nullptr},
        {"auto", false, false, n8, n8, false, nullptr},
        {"128", false, false, n8, n8, false, nullptr},
        {"256", false, true, n8, n8, false, unrunnable},
        {"512", true, true, pref.encode, pref.decode, pref_bmi, "must be 128, 256 or auto"},
        {"256 ", true, false, pref.encode, pref.decode, false, "must be 128, 256 or auto"},
        {"AUTO", false, true, n8, n8, false, "must be 128, 256 or auto"},
    };
    for (const width_case& c : cases) {
        SCOPED_TRACE(std::string(c.forced == nullptr ? "unset" : c.forced) + (c.wide_runs ? ", wide runs" : "") +
                     (c.bmi_runs ? ", BMI runs" : ""));
        const model_width_choice got = model_width_choose(c.forced, c.wide_runs, c.bmi_runs);
        EXPECT_EQ(got.encode, c.encode);
        EXPECT_EQ(got.decode, c.decode);
        EXPECT_EQ(got.decode_bmi, c.decode_bmi);
        if (c.refusal_part == nullptr) {
            EXPECT_EQ(got.refused, nullptr);
        } else {
            ASSERT_NE(got.refused, nullptr);
            EXPECT_NE(std::string(got.refused).find(c.refusal_part), std::string::npos) << got.refused;
        }
    }
}

// The loops of this run take the width asked for.
TEST(ModelWidth, ForcedWidthIsTaken) {
    ASSERT_EQ(model_widths().refused, nullptr) << model_widths().refused;
    const char* forced = std::getenv("TALVORN_MODEL_WIDTH");
    if (forced == nullptr || *forced == '\0' || std::strcmp(forced, "auto") == 0) GTEST_SKIP() << "no width forced";
    const model_width want = std::strcmp(forced, "256") == 0 ? n16 : n8;
    EXPECT_EQ(model_widths().encode, want);
    EXPECT_EQ(model_widths().decode, want);
}

}  // namespace
