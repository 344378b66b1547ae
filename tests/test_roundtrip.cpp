// Every coder decodes what it encoded, for every kind of input and a range of
// sizes from empty to several megabytes.
#include <gtest/gtest.h>

#include "CODER/all_coders.h"
#include "container/container_format.h"
#include "tests/coder_harness.h"
#include "generators/generated_inputs.h"
#include "tests/typed_coders.h"

namespace {

template <class Coder>
class RoundTrip : public ::testing::Test {};

TYPED_TEST_SUITE(RoundTrip, all_coder_types, by_coder_name);

constexpr input_kind all_kinds[] = {input_kind::text,     input_kind::executable,
                                    input_kind::random,   input_kind::runs,
                                    input_kind::all_values, input_kind::least_likely};

template <class Coder>
void check_round_trip(const bytes& input) {
    bytes payload = encode_payload<Coder>(input);
    decoded d = decode_payload<Coder>(payload, static_cast<uint32_t>(input.size()));
    ASSERT_EQ(d.output.size(), input.size());
    ASSERT_TRUE(d.output == input) << "first difference at byte "
                                   << (std::mismatch(input.begin(), input.end(), d.output.begin()).first -
                                       input.begin());
    ASSERT_LE(d.bytes_read, payload.size() + Coder::max_overread);
    if (Coder::max_overread == 0) {
        ASSERT_EQ(d.bytes_read, payload.size());
    }
}

TYPED_TEST(RoundTrip, SmallSizesOfEveryKind) {
    for (input_kind kind : all_kinds) {
        for (size_t n : {0, 1, 2, 3, 7, 64, 255, 256, 257, 1000, 4097}) {
            SCOPED_TRACE(std::string(input_kind_name(kind)) + " of " + std::to_string(n));
            check_round_trip<TypeParam>(generate_input(kind, n, static_cast<uint32_t>(n)));
        }
    }
}

TYPED_TEST(RoundTrip, MegabytesOfEveryKind) {
    for (input_kind kind : all_kinds) {
        size_t n = kind == input_kind::least_likely ? 200000 : 3 << 20;
        SCOPED_TRACE(input_kind_name(kind));
        check_round_trip<TypeParam>(generate_input(kind, n, 12345));
    }
}

// The encoder's output can exceed twice the input (always for very short
// inputs, where the header alone is larger); the buffer grows to hold it, and
// under the sanitizer build any write past it would be caught.
TYPED_TEST(RoundTrip, OutputLargerThanTwiceTheInput) {
    for (size_t n : {0, 1, 2}) {
        bytes input = generate_input(input_kind::random, n, 7);
        bytes payload = encode_payload<TypeParam>(input);
        EXPECT_GT(payload.size() + 4, 2 * n);
        check_round_trip<TypeParam>(input);
    }
    // The least likely byte at every step is the worst input one can build
    // for this model; its output stays within what the reserve allows.
    bytes worst = generate_input(input_kind::least_likely, 100000, 0);
    bytes payload = encode_payload<TypeParam>(worst);
    EXPECT_GT(payload.size(), worst.size());
    // The programs' starting room holds it without growing.
    EXPECT_LE(payload.size() + HEADER_BYTES, encode_capacity(static_cast<uint32_t>(worst.size())));
    check_round_trip<TypeParam>(worst);
}

// Decoding never depends on what lies past the payload; for the byte-wise
// coders anything past it is simply not read.
TYPED_TEST(RoundTrip, TrailingBytesAreIgnored) {
    bytes input = generate_input(input_kind::text, 5000, 3);
    bytes payload = encode_payload<TypeParam>(input);
    for (uint8_t fill : {0x00, 0xFF, 0x5A}) {
        bytes padded = payload;
        padded.insert(padded.end(), 16, fill);
        decoded d = decode_payload<TypeParam>(padded, static_cast<uint32_t>(input.size()));
        EXPECT_TRUE(d.output == input) << "fill " << int(fill);
    }
}

}  // namespace
