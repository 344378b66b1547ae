// The rans decoder's checks at its blocks' ends: a block's state outside
// [2^23, 2^31) at its start, or other than 2^23 at its end, is corrupt
// input, so much damage that the model's own checks let through is found
// there; and what passes them is the payload of what it decodes to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "CODER/rans.h"
#include "MODEL/corrupt_input.h"
#include "generators/generated_inputs.h"
#include "tests/interval_harness.h"

namespace {

// Text that ends in a partial block, its first.
bytes short_text() { return generate_input(input_kind::text, 1000, 4); }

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

// The edges of [2^23, 2^31), for either state, the other one valid: a
// state is read highest byte first.
TEST(RansBlocks, StateRangeIsCheckedAtItsEdges) {
    struct case_ {
        const char* state;
        bool valid;
    };
    for (const size_t at : {size_t{0}, size_t{RANS_STATE_BYTES}}) {
        for (const case_ c : {case_{"00 7F FF FF", false}, case_{"00 80 00 00", true}, case_{"7F FF FF FF", true},
                              case_{"80 00 00 00", false}}) {
            SCOPED_TRACE(testing::Message() << "state " << c.state << " at byte " << at);
            bytes head = from_hex("00 80 00 00 00 80 00 00");
            const bytes state = from_hex(c.state);
            std::copy(state.begin(), state.end(), head.begin() + static_cast<std::ptrdiff_t>(at));
            load_input(head);
            rans coder{};
            if (c.valid) {
                EXPECT_NO_THROW(coder.coder_init_decoder());
            } else {
                EXPECT_THROW(coder.coder_init_decoder(), corrupt_input);
            }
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

// Random intervals of 2048, n of them, ending in `last`.
interval_list intervals_ending_in(size_t n, const interval_list& last) {
    std::mt19937 rng(5);
    interval_list list;
    while (list.size() + last.size() < n) {
        const uint32_t freq = 1 + static_cast<uint32_t>(rng() % 300);
        list.push_back({static_cast<uint32_t>(rng() % (2048 - freq + 1)), freq, 2048});
    }
    list.insert(list.end(), last.begin(), last.end());
    return list;
}

// The block's last byte belongs to one chain or the other: coding the last
// interval first from 2^23, the encoder shifts out a byte only for a width
// of at most 2^23 / 2^15 = 256 slots. A last interval of 32 slots (1 of
// 2048) writes it on its own chain; one of 2^15 slots (1024 of 2048)
// writes none, and the 32 slots before it write the byte on the other
// chain. Either chain's state must be found wrong at the block's end,
// whether the block ends full (the check inside the last interval's
// update) or is the payload's last (the check after it).
TEST(RansBlocks, DamageOnEitherChainShowsAtTheBlocksEnd) {
    const interval narrow{0, 1, 2048};
    const interval wide{0, 1024, 2048};
    struct case_ {
        const char* name;
        size_t intervals;
        interval_list last;
    };
    for (const case_& c : {case_{"full block, the last interval's chain", RANS_BLOCK, {narrow}},
                           case_{"full block, the chain of the one before", RANS_BLOCK, {narrow, wide}},
                           case_{"last block, the last interval's chain", 1000, {narrow}},
                           case_{"last block, the chain of the one before", 1000, {narrow, wide}}}) {
        const interval_list list = intervals_ending_in(c.intervals, c.last);
        const bytes payload = encode_intervals<rans>(list);
        ASSERT_TRUE(decodes_back<rans>(payload, list)) << c.name;
        // A full block is followed by the flush's empty one.
        const size_t last = payload.size() - 1 - (c.intervals == RANS_BLOCK ? RANS_BLOCK_HEAD_BYTES : 0);
        for (uint32_t bit = 0; bit < 8; ++bit) {
            SCOPED_TRACE(testing::Message() << c.name << ", bit " << bit);
            bytes damaged = payload;
            damaged[last] ^= static_cast<uint8_t>(1u << bit);
            load_input(damaged);
            rans coder{};
            coder.coder_init_decoder();
            // The byte enters its state after that state's last interval:
            // every count is still right, only the end can tell.
            EXPECT_THROW(
                {
                    EXPECT_TRUE(decodes_each(coder, list));
                    coder.coder_end_decoder();
                },
                corrupt_input);
        }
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
        EXPECT_TRUE(decodes_as_corrupt<rans>(damaged, length));
    }
}

// What the checks let through is no damage they could find: a payload that
// decodes is the encoding of what it decodes to, the decoder's steps being
// the encoder's run backwards. So it is for every bit of the first block's
// states, those of the second state's two low bytes that pass among them
// (they only name other byte values), and for single bytes changed
// anywhere in a payload of two blocks.
TEST(RansBlocks, WhatPassesIsThePayloadOfWhatItDecodesTo) {
    const bytes input = generate_input(input_kind::text, 100000, 4);
    const bytes payload = encode_payload<rans>(input);
    const uint32_t length = static_cast<uint32_t>(input.size());
    std::vector<bytes> changed;
    for (uint32_t bit = 0; bit < 8 * RANS_BLOCK_HEAD_BYTES; ++bit) {
        changed.push_back(payload);
        changed.back()[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
    }
    std::mt19937 rng(9);
    for (int i = 0; i < 300; ++i) {
        changed.push_back(payload);
        changed.back()[rng() % payload.size()] ^= static_cast<uint8_t>(1 + rng() % 255);
    }
    int passed = 0;
    for (size_t i = 0; i < changed.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "change " << i);
        try {
            const decoded d = decode_payload<rans>(changed[i], length);
            ++passed;
            EXPECT_EQ(hex(encode_payload<rans>(d.output)), hex(bytes(changed[i].begin(), changed[i].begin() + d.bytes_read)));
        } catch (const corrupt_input&) {
        }
    }
    EXPECT_GT(passed, 0);  // among them the second state's low bytes
}

}  // namespace
