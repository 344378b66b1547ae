// The clamp that the four payload bytes alone cannot tell: the encoder's
// pending word is 0xFFFFFFFE at a clamp test (no clamp) and a later carry
// raises those four bytes to FF FF FF FF. Inputs that reach it were found by
// steering the coded interval around such a word; the project's decoder must
// decode them, and a decoder that clamps on the four bytes alone must not.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "CODER/all_coders.h"
#include "tests/coder_harness.h"
#include "tests/interval_harness.h"

namespace {

using four_bytes_decoder = clrf_stage::basic_decoder<clrf_stage::clamp_on_four_ff_bytes>;

// Records, after every interval that wrote bytes, the pending word that the
// last clamp test found and how many bytes stood before it.
template <class Coder>
struct pending_word_log : Coder {
    std::vector<std::pair<uint32_t, uint32_t>> tests;  // (bytes written, pending word)

    void coder_encode(uint32_t cum_freq, uint32_t freq, uint32_t tot_freq) {
        uint32_t written = out_stream.len;
        Coder::coder_encode(cum_freq, freq, tot_freq);
        if (out_stream.len != written) tests.emplace_back(out_stream.len, static_cast<uint32_t>(this->enc.low >> 32));
    }
};

// Whether some clamp test found 0xFFFFFFFE where the payload holds FF FF FF FF.
template <class Coder>
bool has_raised_pending_word(const bytes& input, const bytes& payload) {
    pending_word_log<Coder> log;
    encode_payload(input, log);
    for (auto [written, word] : log.tests) {
        if (word == 0xFFFFFFFE && written + 4 <= payload.size() &&
            bytes(payload.begin() + written, payload.begin() + written + 4) == bytes(4, 0xFF)) {
            return true;
        }
    }
    return false;
}

template <class Coder, class FourBytesCoder>
void check_raised_pending_word(const bytes& input) {
    bytes payload = encode_payload<Coder>(input);
    ASSERT_TRUE(has_raised_pending_word<Coder>(input, payload)) << hex(payload);

    decoded d = decode_payload<Coder>(payload, static_cast<uint32_t>(input.size()));
    EXPECT_EQ(hex(d.output), hex(input));
    EXPECT_EQ(d.bytes_read, payload.size());

    bool wrong = false;
    try {
        wrong = decode_payload<FourBytesCoder>(payload, static_cast<uint32_t>(input.size())).output != input;
    } catch (const corrupt_input&) {
        wrong = true;
    }
    EXPECT_TRUE(wrong) << "the four-bytes decoder decoded it right";
}

const bytes clrf_case = {0xE8, 0xD5, 0xA0, 0x65, 0xD2, 0xF5, 0xD5};
const bytes clrf_m_case = {0xA2, 0x57, 0xA0, 0x5F, 0xC9, 0xAE};

TEST(ClrfClamp, ClrfDecodesWhereTheFourBytesMislead) {
    check_raised_pending_word<clrf, basic_clrf<four_bytes_decoder>>(clrf_case);
}

TEST(ClrfClamp, ClrfMDecodesWhereTheFourBytesMislead) {
    check_raised_pending_word<clrf_m, basic_clrf_m<four_bytes_decoder>>(clrf_m_case);
}

// Steered sequences (most intervals keep a byte boundary inside) reach raised
// words often, and only the four-bytes decoder fails on them; on sequences
// without steering, where raised words do not come up, both rules decide
// alike.
template <class Coder, class FourBytesCoder>
void check_rules_on_random_sequences() {
    for (uint32_t top : {0u, 98u}) {
        int four_bytes_failures = 0;
        for (uint64_t seed = 1; seed <= 20; ++seed) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", top " << top << "%");
            interval_source source(seed, top);
            auto [list, payload] = encode_from<Coder>(source, 5000);
            ASSERT_TRUE(decodes_back<Coder>(payload, list));
            if (!decodes_back<FourBytesCoder>(payload, list)) ++four_bytes_failures;
        }
        if (top == 0) {
            EXPECT_EQ(four_bytes_failures, 0);
        } else {
            EXPECT_GT(four_bytes_failures, 0);
        }
    }
}

TEST(ClrfClamp, RandomSequencesReachTheCase) {
    check_rules_on_random_sequences<clrf, basic_clrf<four_bytes_decoder>>();
    check_rules_on_random_sequences<clrf_m, basic_clrf_m<four_bytes_decoder>>();
}

}  // namespace
