// The rans decoder's checks at its blocks' ends: a block's state outside
// [2^23, 2^31) at its start, or other than 2^23 at its end, is corrupt
// input, so much damage that the model's own checks let through is found
// there.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "CODER/rans.h"
#include "MODEL/corrupt_input.h"
#include "generators/generated_inputs.h"
#include "tests/interval_harness.h"

namespace {

// Text that ends in a partial block, its first.
bytes short_text() { return generate_input(input_kind::text, 1000, 4); }

bool decodes_as_corrupt(const bytes& payload, uint32_t length) {
    try {
        decode_payload<rans>(payload, length);
    } catch (const corrupt_input&) {
        return true;
    }
    return false;
}

TEST(RansBlocks, StateOutsideItsRangeAtTheStartIsCorrupt) {
    const bytes input = short_text();
    const bytes payload = encode_payload<rans>(input);
    ASSERT_EQ(decode_payload<rans>(payload, static_cast<uint32_t>(input.size())).output, input);
    struct case_ {
        const char* name;
        uint8_t first, second;
    };
    // Either state: the even intervals' first, the odd ones' after it.
    for (const size_t at : {size_t{0}, size_t{RANS_STATE_BYTES}}) {
        for (const case_ c : {case_{"2^31 and above", 0x80, payload[at + 1]}, case_{"below 2^23", 0x00, 0x7F},
                              case_{"far below", 0x00, 0x00}}) {
            SCOPED_TRACE(testing::Message() << c.name << ", state at byte " << at);
            bytes damaged = payload;
            damaged[at] = c.first;
            damaged[at + 1] = c.second;
            // Found as the states are read, before any interval.
            load_input(damaged);
            rans coder{};
            EXPECT_THROW(coder.coder_init_decoder(), corrupt_input);
        }
    }
}

// A block whose last interval is narrow (32 slots): coding it first, from
// 2^23, the encoder shifts out one byte, the block's last, which the decoder
// shifts into that state after its last interval there. So every bit of it
// reaches a state that the block's end compares with 2^23. (Damage further
// from the end may go unnoticed: a decoder led astray can fall back into
// step with the encoder before the block ends, and the model with it.)
TEST(RansBlocks, DamageInAFullBlocksLastByteShowsAtItsEnd) {
    std::mt19937 rng(3);
    interval_list list;
    while (list.size() < RANS_BLOCK - 1) {
        const uint32_t freq = 1 + static_cast<uint32_t>(rng() % 300);
        list.push_back({static_cast<uint32_t>(rng() % (2048 - freq + 1)), freq, 2048});
    }
    list.push_back({0, 1, 2048});
    const bytes payload = encode_intervals<rans>(list);
    ASSERT_TRUE(decodes_back<rans>(payload, list));
    ASSERT_EQ(hex(bytes(payload.end() - RANS_BLOCK_HEAD_BYTES, payload.end())), "00 80 00 00 00 80 00 00")
        << "the flush's empty block follows";
    const size_t last = payload.size() - 1 - RANS_BLOCK_HEAD_BYTES;
    for (uint32_t bit = 0; bit < 8; ++bit) {
        SCOPED_TRACE(testing::Message() << "bit " << bit);
        bytes damaged = payload;
        damaged[last] ^= static_cast<uint8_t>(1u << bit);
        load_input(damaged);
        rans coder{};
        coder.coder_init_decoder();
        EXPECT_THROW((void)decodes_each(coder, list), corrupt_input);
    }
}

// The payload's last block is partial; the decoder checks its end after the
// last byte it decodes.
TEST(RansBlocks, DamageInThePayloadsLastByteShowsAtItsEnd) {
    const bytes input = short_text();
    const bytes payload = encode_payload<rans>(input);
    const uint32_t length = static_cast<uint32_t>(input.size());
    ASSERT_EQ(decode_payload<rans>(payload, length).output, input);
    for (uint32_t bit = 0; bit < 8; ++bit) {
        SCOPED_TRACE(testing::Message() << "bit " << bit);
        bytes damaged = payload;
        damaged.back() ^= static_cast<uint8_t>(1u << bit);
        EXPECT_TRUE(decodes_as_corrupt(damaged, length));
    }
}

}  // namespace
