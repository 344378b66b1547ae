// The byte stage of clrf and clrf_m driven directly: one encoder and one
// decoder renormalisation from a given state, with the bytes and the state
// they leave.
#include <gtest/gtest.h>

#include "CODER/clrf_byte_stage.h"
#include "tests/coder_harness.h"

namespace {

struct encoder_case {
    const char* name;
    uint64_t low;
    uint32_t range;
    const char* written;
    uint64_t low_after;
    uint32_t range_after;
};

TEST(ByteStage, EncoderRenormalisation) {
    const encoder_case cases[] = {
        // The pending word becomes all ones after the first byte: clamp, then
        // a three-byte pass of 0xFF.
        {"one clamp", 0x00FFFFFFFF123400, 0x00123456, "00 FF FF FF", 0xFF12340000000000, 0xFF000000},
        {"one byte", 0x0000001234567800, 0x00123456, "00", 0x0000123456780000, 0x12345600},
        {"two bytes", 0x0102030405060708, 0x0000ABCD, "01 02", 0x0304050607080000, 0xABCD0000},
        // Two clamps in a row: the second pass leaves the pending word all ones
        // again.
        {"two clamps", 0x00FFFFFFFFFFFFFF, 0x00123456, "00 FF FF FF FF FF FF", 0xFF00000000000000,
         0xFF000000},
    };
    for (const encoder_case& c : cases) {
        SCOPED_TRACE(c.name);
        out_stream_allocate(16);
        clrf_stage::encoder enc;
        enc.low = c.low;
        enc.range = c.range;
        enc.renormalise();
        EXPECT_EQ(hex(bytes(out_stream.data, out_stream.data + out_stream.len)), c.written);
        EXPECT_EQ(enc.low, c.low_after);
        EXPECT_EQ(enc.range, c.range_after);
    }
}

struct decoder_case {
    const char* name;
    uint32_t range;
    uint32_t code;
    uint32_t low;
    uint32_t ff_history;
    const char* input;
    bool four_bytes_rule;  // the decoder that clamps on the four bytes alone
    uint32_t bytes_read;
    uint32_t range_after;
    uint32_t code_after;
    uint32_t ff_history_after;
};

// Both forms of the decoder's pass, the loop and the one worked out from the
// range, each from the same state and bytes.
template <class Decoder>
void check_decoder_case(const decoder_case& c) {
    for (bool spread : {false, true}) {
        SCOPED_TRACE(spread ? "worked out from the range" : "the loop");
        load_input(from_hex(c.input));
        Decoder dec;
        dec.range = c.range;
        dec.code = c.code;
        dec.low = c.low;
        dec.ff_history = c.ff_history;
        if (spread) {
            dec.renormalise_spread();
        } else {
            dec.renormalise();
        }
        EXPECT_EQ(in_stream.pos, c.bytes_read);
        EXPECT_EQ(dec.range, c.range_after);
        EXPECT_EQ(dec.code, c.code_after);
        EXPECT_EQ(dec.ff_history, c.ff_history_after);
    }
}

TEST(ByteStage, DecoderRenormalisation) {
    using four_bytes_decoder = clrf_stage::basic_decoder<clrf_stage::clamp_on_four_ff_bytes>;
    const decoder_case cases[] = {
        // The encoder's low (lower half) 0: no carry reached the four 0xFF
        // bytes, so both rules clamp once and read all four bytes.
        {"one clamp", 0x00123456, 0x00001234, 0, 0x78, "FF FF FF 12", false, 4, 0xFF000000, 0xFFFFFF12, 0x78E},
        {"one clamp, four-bytes rule", 0x00123456, 0x00001234, 0, 0x78, "FF FF FF 12", true, 4, 0xFF000000,
         0xFFFFFF12, 0x78E},
        // With the lower half 0x00FFF000, low + code passes 2^32 after the
        // shift: a carry made those four bytes 0xFF after the encoder's test,
        // which found 0xFFFFFFFE and did not clamp. Only the four-bytes rule
        // clamps, and reads three bytes too many.
        {"carry into the four bytes", 0x00123456, 0x00001234, 0x00FFF000, 0x78, "FF FF FF 12", false, 1,
         0x12345600, 0x001234FF, 0xF1},
        {"carry into the four bytes, four-bytes rule", 0x00123456, 0x00001234, 0x00FFF000, 0x78, "FF FF FF 12",
         true, 4, 0xFF000000, 0xFFFFFF12, 0x78E},
        {"no 0xFF", 0x00001234, 0x00000012, 0, 0x00, "12 34", false, 2, 0x12340000, 0x00121234, 0x00},
        {"one byte, 0xFF", 0x00123456, 0x00001234, 0, 0x00, "FF 12", false, 1, 0x12345600, 0x001234FF, 0x01},
        {"two bytes, the first 0xFF", 0x00001234, 0x00000012, 0, 0x00, "FF 34", false, 2, 0x12340000, 0x0012FF34,
         0x02},
        {"two bytes, the second 0xFF", 0x00001234, 0x00000012, 0, 0x00, "12 FF", false, 2, 0x12340000, 0x001212FF,
         0x01},
    };
    for (const decoder_case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.four_bytes_rule) {
            check_decoder_case<four_bytes_decoder>(c);
        } else {
            check_decoder_case<clrf_stage::decoder>(c);
        }
    }
}

// The pass worked out from the range reads nothing where the range needs
// none (the loop is called only below 2^24), even with the marks of a clamp.
TEST(ByteStage, DecoderPassWorkedOutReadsNothingFrom2To24) {
    load_input(from_hex("FF FF FF FF"));
    clrf_stage::decoder dec;
    dec.range = 0x01000000;
    dec.code = 0x00ABCDEF;
    dec.low = 0;
    dec.ff_history = 0xF0;
    dec.renormalise_spread();
    EXPECT_EQ(in_stream.pos, 0u);
    EXPECT_EQ(dec.range, 0x01000000u);
    EXPECT_EQ(dec.code, 0x00ABCDEFu);
    EXPECT_EQ(dec.ff_history, 0xF0u);
}

}  // namespace
