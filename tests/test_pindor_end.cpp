// pindor's decoder asks for up to four bytes past its payload, so the decode
// loop's read limit alone cannot see a payload cut by one to four bytes; its
// end check, after the last interval, takes the payload's end and the
// flush's bits from the bits it has taken.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "CODER/pindor.h"
#include "MODEL/corrupt_input.h"
#include "tests/coder_harness.h"
#include "tests/interval_harness.h"

namespace {

// Among them payloads whose last byte is 0x00 ("a": 86 00), where the
// decoder reads the same bits from the zero tail as from the payload, so
// that only the payload's end tells the cut; and others whose last byte the
// zeros change.
TEST(PindorEnd, EveryCutIsCorruptInput) {
    std::mt19937_64 rng(7);
    bytes random_bytes(300);
    for (uint8_t& b : random_bytes) b = static_cast<uint8_t>(rng());
    const bytes inputs[] = {{},
                            {0x61},
                            {0x00},
                            {0xFF},
                            to_bytes("abc"),
                            bytes(4, 0x61),
                            bytes(700, 0x7A),
                            to_bytes("abracadabra"),
                            random_bytes,
                            to_bytes("the quick brown fox jumps over the lazy dog, again and again")};
    for (const bytes& input : inputs) {
        const bytes payload = encode_payload<pindor>(input);
        const uint32_t length = static_cast<uint32_t>(input.size());
        ASSERT_EQ(decode_payload<pindor>(payload, length).output, input);
        for (size_t cut = 0; cut < payload.size(); ++cut) {
            SCOPED_TRACE(testing::Message() << "input of " << input.size() << " bytes, " << hex(payload)
                                            << " cut to " << cut << " bytes");
            EXPECT_TRUE(decodes_as_corrupt<pindor>(bytes(payload.begin(), payload.begin() + cut), length));
        }
    }
}

// The flush's bits, worked out from the coder's steps (bits go out least
// significant first): its two, the point it chose in the final interval (01
// or 10, in quarters of the interval's frame), then zeros to the byte's end.
// Changed, they leave every decoded interval as it was while the value they
// spell stays inside the final interval, which every earlier interval
// holds; then only the end check can tell. So it is for the zeros, and for
// those of the two bits that keep inside. The empty input: 0, 1 and six
// zeros, low 0 and high at the top (both bits keep inside). The byte 0x61:
// seven bits of its interval, then 1, 0 (bit 7 of the first byte, bit 0 of
// the second) and seven zeros, low above a quarter and high above three
// (only the second keeps inside). The byte 0x00: its interval, index 0 of
// 257, lies below 2^23 of 2^31 and settles eight 0 bits, the first byte;
// low is 0 again and high above three quarters; then 0, 1 and six zeros
// (both keep inside).
TEST(PindorEnd, FlushBitsChangedWithinTheFinalIntervalAreCorrupt) {
    struct case_ {
        const char* name;
        bytes input;
        const char* payload;
        uint32_t kept_inside;  // the payload's last bits that keep inside
    };
    for (const case_& c : {case_{"empty", {}, "02", 8}, case_{"0x61", {0x61}, "86 00", 8},
                           case_{"0x00", {0x00}, "00 02", 8}}) {
        const bytes payload = encode_payload<pindor>(c.input);
        ASSERT_EQ(hex(payload), c.payload) << c.name;
        for (uint32_t i = 0; i < c.kept_inside; ++i) {
            const uint32_t bit = static_cast<uint32_t>(8 * payload.size()) - 1 - i;
            SCOPED_TRACE(testing::Message() << c.name << ", bit " << bit % 8 << " of byte " << bit / 8);
            bytes damaged = payload;
            damaged[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
            EXPECT_TRUE(decodes_as_corrupt<pindor>(damaged, static_cast<uint32_t>(c.input.size())));
        }
    }
}

// The flush's point at the edge of its choice: Q (bits 0, 1) for a low
// below Q, HALF (bits 1, 0) for a low from Q up, low being inclusive. One
// interval from the start, whose bounds stop the doubling at once (high
// stays at the top), leaves low at 511/2048, 1/4 and 513/2048 of 2^31; the
// decoder's end check must take each flush as its encoder wrote it.
TEST(PindorEnd, FlushPointAtTheQuarter) {
    struct case_ {
        const char* name;
        interval i;
        const char* payload;
    };
    for (const case_& c : {case_{"low 0", {0, 2048, 2048}, "02"}, case_{"low below Q", {511, 1537, 2048}, "02"},
                           case_{"low at Q", {1, 3, 4}, "01"}, case_{"low above Q", {513, 1535, 2048}, "01"}}) {
        SCOPED_TRACE(c.name);
        const interval_list list{c.i};
        const bytes payload = encode_intervals<pindor>(list);
        EXPECT_EQ(hex(payload), c.payload);
        load_input(payload);
        pindor coder{};
        coder.coder_init_decoder();
        EXPECT_TRUE(decodes_each(coder, list));
        EXPECT_NO_THROW(coder.coder_end_decoder());
    }
}

}  // namespace
