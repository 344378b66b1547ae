// The decoders that offer the search by products (scaled_decoder,
// MODEL/coder_interface.h) decode exactly as through their counts: the same
// bytes, the same bytes read, and on damaged payloads the same error after
// the same output. The count path is the same coder with that capability
// hidden, which the model's loops then take.
#include <gtest/gtest.h>

#include <random>
#include <type_traits>

#include "CODER/all_coders.h"
#include "generators/generated_inputs.h"
#include "tests/coder_harness.h"
#include "tests/typed_coders.h"

namespace {

// C decoding through coder_get_freq and coder_decode_update alone.
template <class C>
struct through_counts : C {
private:
    using C::coder_count;
    using C::coder_decode_bounds;
    using C::coder_scale;
};

template <class C>
using offers_products = std::bool_constant<scaled_decoder<C>>;

template <class Coder>
class ScaledDecode : public ::testing::Test {};

TYPED_TEST_SUITE(ScaledDecode, coders_where<offers_products>, by_coder_name);

// What a decode came to: its output and the bytes it read, also where it
// stopped on corrupt input.
struct outcome {
    bytes output;
    uint32_t bytes_read;
    bool corrupt;
    bool operator==(const outcome&) const = default;
};

template <class Coder>
outcome decode_outcome(const bytes& payload, uint32_t length) {
    try {
        decoded d = decode_payload<Coder>(payload, length);
        return {d.output, d.bytes_read, false};
    } catch (const corrupt_input&) {
        return {bytes(out_stream.data, out_stream.data + out_stream.len), in_stream.pos, true};
    }
}

template <class Coder>
void expect_same_outcome(const bytes& payload, uint32_t length) {
    static_assert(scaled_decoder<Coder> && !scaled_decoder<through_counts<Coder>>);
    const outcome by_products = decode_outcome<Coder>(payload, length);
    const outcome by_counts = decode_outcome<through_counts<Coder>>(payload, length);
    EXPECT_EQ(by_products.corrupt, by_counts.corrupt);
    EXPECT_EQ(by_products.bytes_read, by_counts.bytes_read);
    ASSERT_EQ(by_products.output.size(), by_counts.output.size());
    EXPECT_TRUE(by_products.output == by_counts.output);
}

// Payloads that this coder wrote, of every kind of input.
TYPED_TEST(ScaledDecode, SameBytesAsThroughCountsOnWhatTheEncoderWrote) {
    for (input_kind kind : {input_kind::text, input_kind::executable, input_kind::random, input_kind::runs,
                            input_kind::all_values, input_kind::least_likely}) {
        for (size_t n : {1, 300, 70000}) {
            SCOPED_TRACE(std::string(input_kind_name(kind)) + " of " + std::to_string(n));
            const bytes input = generate_input(kind, n, static_cast<uint32_t>(n));
            const bytes payload = encode_payload<TypeParam>(input);
            expect_same_outcome<TypeParam>(payload, static_cast<uint32_t>(n));
            EXPECT_TRUE(decode_payload<TypeParam>(payload, static_cast<uint32_t>(n)).output == input);
        }
    }
}

// Damaged payloads: random bytes, and bytes that are mostly 0xFF, which run
// the decoders into their checks (kolm_lb's count past the total, the index
// of a new byte past the unseen entries) and into clrf's clamp, whose test
// reads four 0xFF bytes in a row; and valid payloads with bytes changed.
TYPED_TEST(ScaledDecode, SameOutcomeAsThroughCountsOnDamagedPayloads) {
    std::mt19937 rng(41);
    for (int k = 0; k < 400; ++k) {
        const uint32_t ff_percent = k % 2 == 0 ? 0 : 60 + rng() % 40;
        bytes payload(8 + rng() % 3000);
        for (uint8_t& b : payload) b = rng() % 100 < ff_percent ? 0xFF : static_cast<uint8_t>(rng());
        SCOPED_TRACE(testing::Message() << "payload " << k << " of " << payload.size() << " bytes, " << ff_percent
                                        << "% 0xFF");
        expect_same_outcome<TypeParam>(payload, 1 + rng() % 20000);
    }
    for (int k = 0; k < 100; ++k) {
        bytes payload = encode_payload<TypeParam>(generate_input(input_kind::text, 5000, k));
        for (int flips = 1 + rng() % 4; flips > 0; --flips) payload[rng() % payload.size()] ^= 1 + rng() % 255;
        SCOPED_TRACE(testing::Message() << "changed payload " << k);
        expect_same_outcome<TypeParam>(payload, 5000);
    }
}

}  // namespace
