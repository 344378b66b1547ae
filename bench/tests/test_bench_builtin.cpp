// The built-in set is the very bytes that the bench's published figures were
// measured on (docs/bench.md, docs/performance.md): a change to the
// generators that moves one byte of it fails here, not later as a figure that
// no longer matches its input.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/synthetic.h"

namespace {

// FNV-1a over the bytes.
uint64_t fingerprint(const std::vector<uint8_t>& data) {
    uint64_t h = 0xCBF29CE484222325u;
    for (uint8_t b : data) h = (h ^ b) * 0x100000001B3u;
    return h;
}

struct pinned_input {
    const char* name;
    size_t size;
    uint64_t fingerprint;
};

// Taken from the set as the figures were measured.
const pinned_input PINNED[] = {
    {"text", 1048576, 0xA0336349016F7B9Bu},
    {"skewed", 1048576, 0x459DA172F718486Eu},
    {"random", 524288, 0xA263D0B9FAC3810Fu},
    {"runs", 1048576, 0x10EE87066F0A1673u},
};

TEST(BuiltinInputs, AreTheBytesTheFiguresWereMeasuredOn) {
    std::vector<std::string> names;
    for (const pinned_input& p : PINNED) names.emplace_back(p.name);
    ASSERT_EQ(synthetic_names(), names);
    for (const pinned_input& p : PINNED) {
        SCOPED_TRACE(p.name);
        ASSERT_EQ(synthetic_size(p.name), p.size);
        EXPECT_EQ(fingerprint(make_synthetic(p.name, p.size)), p.fingerprint);
    }
}

}  // namespace
