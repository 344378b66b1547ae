// The coders' bytes for small inputs, pinned byte for byte, and each decoded
// back while reading no more than the decoder may. Every coder of the list
// must have its vectors here.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "CODER/all_coders.h"
#include "tests/coder_harness.h"
#include "tests/typed_coders.h"

namespace {

// The parentheses pick the count-and-value constructor; braces would ask for a list of two bytes.
bytes repeat(uint8_t value, size_t n) { return bytes(n, value); }

// Each byte value once in ascending order, so no byte repeats and a coder meets a new one at every
// step.
bytes rising() {
    bytes b(256);
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never
    // end.
    for (int i = 0; i < 256; ++i) b[i] = static_cast<uint8_t>(i);
    return b;
}

// One pinned row, filled by position in the table, so the order of the fields matters. The two
// pointers refer to string literals, which outlive the table, while the input is held by value.
struct vector_case {
    const char* name;
    bytes input;
    const char* payload;  // whole payload, or its beginning when size is set
    // Left at 0, it marks payload as complete. The "rising" rows set it: pindor's gives 244 with
    // only the first 8 bytes spelled out.
    size_t size = 0;      // payload size when only its beginning is given
};

// Encodes each row's input, compares the payload with the pinned hex, then decodes that same
// payload and checks both the output and the bytes consumed. It must return void, since a failing
// ASSERT leaves by a plain return, which also skips the remaining rows.
template <class Coder>
void check_cases(const std::vector<vector_case>& cases) {
    for (const vector_case& c : cases) {
        SCOPED_TRACE(c.name);
        bytes payload = encode_payload<Coder>(c.input);
        bytes expected = from_hex(c.payload);
        if (c.size == 0) {
            // Compared as hex text so that a failure prints both payloads in the table's notation.
            // Being an EXPECT, it lets the decode below run even when the bytes differ.
            EXPECT_EQ(hex(payload), hex(expected));
        } else {
            // Fatal because the slice below takes expected.size() bytes from the front, which is
            // only known to fit once the size matches.
            ASSERT_EQ(payload.size(), c.size);
            // Bytes past the pinned beginning are not compared here; only their number and the
            // decode below cover them.
            EXPECT_EQ(hex(bytes(payload.begin(), payload.begin() + expected.size())), hex(expected));
        }
        // The length has to come from the input, as a payload need not tell it: trevanok writes 00
        // 60 9F 60 9F 00 for one 0x61 and for four.
        decoded d = decode_payload<Coder>(payload, static_cast<uint32_t>(c.input.size()));
        EXPECT_EQ(d.output, c.input);
        EXPECT_LE(d.bytes_read, payload.size() + Coder::max_overread);
        // A coder that declares no overread must consume its payload exactly; the bound above
        // alone would also accept a decoder that stops early.
        if (Coder::max_overread == 0) {
            EXPECT_EQ(d.bytes_read, payload.size());
        }
    }
}

const bytes abracadabra = to_bytes("abracadabra");
const bytes abc = to_bytes("abc");

// Pinned payloads by coder name. A new coder's rows: the same inputs, its
// payloads as its encoder writes them, checked by hand against its
// description (at least the empty input and one byte worked through its
// steps), never merely copied from a run.
const std::map<std::string, std::vector<vector_case>>& pinned_vectors() {
    // Built on the first call, which comes from a running test, so the namespace-level inputs
    // above are already initialised when the rows copy them. Later calls share the same map. As an
    // example of reading a row, rans's "empty" is two states of 00 80 00 00, each 0x00800000 =
    // 2^23 with the high byte first, and the same eight bytes close "a block filled exactly, then
    // an empty one".
    static const std::map<std::string, std::vector<vector_case>> vectors = {
        {"pindor", {
            {"empty", {}, "02"},
            {"0x61", {0x61}, "86 00"},
            {"0x00", {0x00}, "00 02"},
            {"0xFF", {0xFF}, "7F 01"},
            {"abc", abc, "86 62 C3 01"},
            {"four 0x61", repeat(0x61, 4), "06 05"},
            {"700 0x7A", repeat(0x7A, 700), "9E E1 00"},
            {"abracadabra", abracadabra, "86 62 E3 57 43 56 AA 05"},
            {"rising", rising(), "00 8E 19 A9 DA F5 F9 EA", 244},
        }},
        {"clrf", {
            {"empty", {}, "00 00 00 00 00 00 00 00"},
            {"0x61", {0x61}, "00 00 00 00 60 9F 60 9F 00"},
            {"abc", abc, "00 00 00 00 61 46 C3 78 70 FE 00"},
            {"abracadabra", abracadabra, "00 00 00 00 61 46 C7 EA F8 38 3C 3C 30 1C 00"},
            {"1000 0x7A", repeat(0x7A, 1000), "00 00 00 00 79 86 79 86 00"},
            {"five 0x00", repeat(0x00, 5), "00 00 00 00 00 00 00 00 00"},
            {"five 0xFF", repeat(0xFF, 5), "00 00 00 00 FE 01 FE 01 00"},
            {"rising", rising(), "00 00 00 00 00 71 98 95", 251},
        }},
        {"clrf_m", {
            {"empty", {}, "00 00 00 00 00 00 00 00"},
            {"0x61", {0x61}, "00 00 00 00 60 9F 60 A0 00"},
            {"abc", abc, "00 00 00 00 61 46 C3 78 EC 80 00"},
            {"abracadabra", abracadabra, "00 00 00 00 61 46 C7 EB 73 B8 38 17 AB 42 01"},
            {"1000 0x7A", repeat(0x7A, 1000), "00 00 00 00 79 86 79 8A E7"},
            {"five 0x00", repeat(0x00, 5), "00 00 00 00 00 00 00 02 04"},
            {"five 0xFF", repeat(0xFF, 5), "00 00 00 00 FE 01 FE 02 04"},
            {"rising", rising(), "00 00 00 00 00 71 98 96", 251},
        }},
        {"vorkade", {
            {"empty", {}, "00 00 00 00 01"},
            {"0x61", {0x61}, "00 60 9F 60 A0 01"},
            {"0x00", {0x00}, "00 00 00 00 02 01"},
            {"0xFF", {0xFF}, "00 FE 01 FE 02 01"},
            {"abc", abc, "00 61 46 C3 78 EC 80 01"},
            {"four 0x61", repeat(0x61, 4), "00 60 9F 60 A0 04"},
            {"abracadabra", abracadabra, "00 61 46 C7 EB 73 B8 38 17 AB 42 02"},
            {"700 0x7A", repeat(0x7A, 700), "00 79 86 79 89 BC"},
            {"rising", rising(), "00 00 71 98 96 EC B1 25", 248},
        }},
        {"trevanok", {
            {"empty", {}, "00 00 00 00 00"},
            {"0x61", {0x61}, "00 60 9F 60 9F 00"},
            {"0x00", {0x00}, "00 00 00 00 00 00"},
            {"0xFF", {0xFF}, "00 FE 01 FE 01 00"},
            {"abc", abc, "00 61 46 C3 78 70 FE 00"},
            {"four 0x61 as one", repeat(0x61, 4), "00 60 9F 60 9F 00"},
            {"abracadabra", abracadabra, "00 61 46 C7 EA F8 38 3C 3C 30 1C 00"},
            {"700 0x7A", repeat(0x7A, 700), "00 79 86 79 86 00"},
            {"rising", rising(), "00 00 71 98 95 CC 9C 1A", 248},
        }},
        {"kolm_lb", {
            {"empty", {}, "00 00 00 00"},
            {"0x61", {0x61}, "60 9F 60 9F"},
            {"0x00 settles during coding", {0x00}, "00 00 00 00 00"},
            {"0xFF", {0xFF}, "FE 01 FE 01"},
            {"abc", abc, "61 46 C3 74 A3 D4 00"},
            {"four 0x61", repeat(0x61, 4), "60 9F 60 9F 00"},
            {"700 0x7A", repeat(0x7A, 700), "79 86 79 86 00"},
            {"abracadabra", abracadabra, "61 46 C7 E7 2A ED 0F A1 1F B8 00"},
            {"rising", rising(), "00 71 98 95 CC 9C 1A 8A", 246},
            {"held byte settles without a carry", {0x9D, 0x4E, 0x9D}, "9C FF 8E 96 00 00"},
            {"held byte settles with a carry", {0xD4, 0xB1, 0xCC}, "D4 00 0C 93 FE 00 00"},
            {"held byte open at the flush", {0x78, 0x0C}, "77 FF E3 A5 00"},
        }},
        {"rans", {
            {"empty", {}, "00 80 00 00 00 80 00 00"},
            {"0x61", {0x61}, "00 80 00 00 00 80 61 1F 00"},
            {"0x00", {0x00}, "00 80 00 00 00 80 00 80 00"},
            {"0xFF", {0xFF}, "00 80 00 00 00 80 FE 81 00"},
            {"abc", abc, "01 B3 A8 5C 00 80 60 9F 61 61 E1"},
            {"four 0x61", repeat(0x61, 4), "01 68 00 A8 00 B5 61 90 BC"},
            {"700 0x7A", repeat(0x7A, 700), "06 EE 0A D6 03 D8 79 B3 14"},
            {"abracadabra", abracadabra, "06 2D C0 25 00 C9 60 C9 71 6A 0F E1 4D D3 2C"},
            {"rising", rising(), "20 D0 9B 38 08 68 00 68", 250},
            {"a block filled exactly, then an empty one", repeat(0x00, 65535),
             "07 B3 55 3B 03 C7 00 3B BD 0C 4F D5 4D 33 AD F3 D0 00 80 00 00 00 80 00 00"},
            {"one interval into the second block", repeat(0x00, 65536),
             "07 B3 55 3B 03 C7 00 3B BD 0C 4F D5 4D 33 AD F3 D0 00 80 10 80 00 80 00 00"},
        }},
    };
    return vectors;
}

// Holds no state; it exists so that the typed suite can make one test for each coder.
template <class Coder>
class Vectors : public ::testing::Test {};
TYPED_TEST_SUITE(Vectors, all_coder_types, by_coder_name);

// Runs over the coder list, not over the map, so a coder without rows fails instead of being
// passed over. A map key has to equal the coder's name exactly to be found.
TYPED_TEST(Vectors, PayloadsArePinned) {
    const auto found = pinned_vectors().find(TypeParam::name);
    // Fatal, because found is dereferenced below and the end iterator must not be.
    ASSERT_TRUE(found != pinned_vectors().end())
        << "coder " << TypeParam::name << " has no pinned vectors: add its payloads for the inputs of the "
        << "other coders to pinned_vectors() in tests/test_vectors.cpp, each worked out from the coder's "
        << "description";
    check_cases<TypeParam>(found->second);
}

}  // namespace
