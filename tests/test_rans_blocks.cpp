// The rans decoder's checks at its blocks' ends: a block's state outside
// [2^23, 2^31) at its start, or other than 2^23 at its end, is corrupt
// input. A damaged byte anywhere in a block leaves its end state wrong, so
// damage that the model's own checks let through is found there.
#include <gtest/gtest.h>

#include <cstdint>

#include "CODER/rans.h"
#include "MODEL/corrupt_input.h"
#include "tests/coder_harness.h"

namespace {

// Text-like bytes, more than one block of intervals long.
bytes two_blocks_of_text() {
    static const char letters[] = "eeeeeeetttttaaaooinnsshrdlu  \n,.";
    bytes b(70000);
    uint32_t seed = 11;
    for (uint8_t& v : b) {
        seed = seed * 1103515245u + 12345u;
        v = static_cast<uint8_t>(letters[(seed >> 16) % (sizeof letters - 1)]);
    }
    return b;
}

bool decodes_as_corrupt(const bytes& payload, uint32_t length) {
    try {
        decode_payload<rans>(payload, length);
    } catch (const corrupt_input&) {
        return true;
    }
    return false;
}

TEST(RansBlocks, StateOutsideItsRangeAtTheStartIsCorrupt) {
    const bytes input = two_blocks_of_text();
    const bytes payload = encode_payload<rans>(input);
    ASSERT_EQ(decode_payload<rans>(payload, static_cast<uint32_t>(input.size())).output, input);
    struct case_ {
        const char* name;
        uint8_t first, second;
    };
    for (const case_ c : {case_{"2^31 and above", 0x80, payload[1]}, case_{"below 2^23", 0x00, 0x7F},
                          case_{"far below", 0x00, 0x00}}) {
        SCOPED_TRACE(c.name);
        bytes damaged = payload;
        damaged[0] = c.first;
        damaged[1] = c.second;
        EXPECT_TRUE(decodes_as_corrupt(damaged, static_cast<uint32_t>(input.size())));
    }
}

TEST(RansBlocks, DamageInABlockShowsAtItsEnd) {
    const bytes input = two_blocks_of_text();
    const bytes payload = encode_payload<rans>(input);
    for (size_t at = RANS_STATE_BYTES; at < RANS_STATE_BYTES + 300; ++at) {
        for (uint8_t flip : {uint8_t{0x01}, uint8_t{0x80}}) {
            SCOPED_TRACE(testing::Message() << "byte " << at << " xor " << int{flip});
            bytes damaged = payload;
            damaged[at] ^= flip;
            ASSERT_TRUE(decodes_as_corrupt(damaged, static_cast<uint32_t>(input.size())));
        }
    }
}

}  // namespace
