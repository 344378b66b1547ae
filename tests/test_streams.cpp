// The input stream's reads: get_bytes takes what as many get_byte calls
// would, up to and past the end of the input, where the zero tail answers.
#include <gtest/gtest.h>

#include <cstdint>

#include "tests/coder_harness.h"

namespace {

TEST(Streams, GetBytesTakesWhatGetByteWould) {
    const bytes input = {0xFF, 0x01, 0x80, 0x7F, 0xFE, 0x10};
    for (uint32_t start = 0; start <= input.size() + 4; ++start) {
        for (uint32_t n = 0; n <= 3; ++n) {
            SCOPED_TRACE(testing::Message() << n << " bytes from " << start);
            load_input(input);
            for (uint32_t i = 0; i < start; ++i) get_byte();
            uint32_t expected = 0;
            for (uint32_t i = 0; i < n; ++i) expected = expected << 8 | get_byte();
            const uint32_t expected_pos = in_stream.pos;

            load_input(input);
            for (uint32_t i = 0; i < start; ++i) get_byte();
            EXPECT_EQ(get_bytes(n), expected);
            EXPECT_EQ(in_stream.pos, expected_pos);
        }
    }
}

}  // namespace
