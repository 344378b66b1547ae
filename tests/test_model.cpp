// The model's intervals, checked through a coder that only records them.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "MODEL/o0c_v2a.h"
#include "tests/coder_harness.h"
#include "tests/recording_coder.h"

namespace {

// The coder type is handed to encode_payload as a template argument, so its log is reached through
// a static pointer. That pointer must be set before coding starts, and each later recording has to
// aim it at its own live vector.
std::vector<interval> intervals_of(const bytes& input) {
    std::vector<interval> log;
    recording_coder::log = &log;
    encode_payload<recording_coder>(input);
    return log;
}

TEST(Model, AbracadabraCallSequence) {
    // A new byte takes two intervals: the escape above all seen counts, then its index among the
    // unseen entries. It gets count 4 and the escape grows by 4; a repeat adds 8 to its own count,
    // so the total rises by 8 either way. At 'c', a=12, b=4 and r=4 put the escape at 20 with 13
    // of 33, and 99 less three seen entries gives index 96.
    std::vector<interval> expected = {{0, 1, 1},   {97, 1, 257}, {4, 5, 9},    {97, 1, 256},
                                      {8, 9, 17},  {112, 1, 255}, {0, 4, 25},  {20, 13, 33},
                                      {96, 1, 254}, {0, 12, 41},  {32, 17, 49}, {96, 1, 253},
                                      {0, 20, 57}, {28, 4, 65},   {40, 4, 73},  {0, 28, 81}};
    EXPECT_EQ(intervals_of(to_bytes("abracadabra")), expected);
}

TEST(Model, EmptyInputCodesNothing) { EXPECT_TRUE(intervals_of({}).empty()); }

// A run of one value: escape and index first, then (0, 4 + 8(k-1), 9 + 8(k-1))
// for the k-th repeat, until the total passes 2048 before the 257th byte.
TEST(Model, RunOfOneByteAndItsFirstRescale) {
    std::vector<interval> log = intervals_of(bytes(258, 0x42));
    // The first byte logs two intervals and the 257 repeats one each.
    ASSERT_EQ(log.size(), 259u);
    EXPECT_EQ(log[0], (interval{0, 1, 1}));
    EXPECT_EQ(log[1], (interval{0x42, 1, 257}));
    for (uint32_t k = 1; k <= 255; ++k) {
        ASSERT_EQ(log[k + 1], (interval{0, 4 + 8 * (k - 1), 9 + 8 * (k - 1)})) << "repeat " << k;
    }
    // Before the 257th byte the total is 2049: freq 2044 -> 1022, escape 5 -> 3.
    EXPECT_EQ(log[257], (interval{0, 1022, 1025}));
    // The rescaled total 1022 + 3 = 1025 grows by 8 again after the 257th byte.
    EXPECT_EQ(log[258], (interval{0, 1030, 1033}));
}

// A model whose single seen entry `symbol` has `freq`, escape 1.
order0_model model_with(uint32_t symbol, uint32_t freq) {
    order0_model m;
    // Relies on a fresh model holding each symbol at the entry of the same number; the seen
    // entries must come first.
    std::swap(m.symbol[0], m.symbol[symbol]);
    m.freq[0] = static_cast<uint16_t>(freq);
    m.seen_count = 1;
    m.total_freq = freq + 1;
    // The swap went around the model's own updates, so the positions have to be rebuilt before
    // anything is coded.
    model_index_positions(m);
    return m;
}

TEST(Model, TotalOf2048IsCodedAsIs2049IsRescaledFirst) {
    std::vector<interval> log;
    recording_coder::log = &log;
    recording_coder coder;
    order0_model at_limit = model_with('a', 2047);
    model_encode_byte(at_limit, coder, 'a');
    order0_model past_limit = model_with('a', 2048);
    model_encode_byte(past_limit, coder, 'a');
    // With 2048 + 1 = 2049 the count halves to 1024 while the escape, rounded up, stays 1, giving
    // 1025.
    EXPECT_EQ(log, (std::vector<interval>{{0, 2047, 2048}, {0, 1024, 1025}}));
}

// A byte seen once (4) halves to 2, 1, then 0 over three rescales; at the third
// it is unseen again and its escape count goes back into the escape.
TEST(Model, ByteSeenOnceDecaysOverThreeRescales) {
    std::vector<interval> log;
    recording_coder::log = &log;
    recording_coder coder;
    order0_model m;
    model_encode_byte(m, coder, 'x');
    model_encode_byte(m, coder, 'a');
    auto freq_of = [&](uint32_t symbol) {
        // Sorting moves entries, so the symbol is searched for rather than expected at a fixed
        // place.
        for (uint32_t i = 0; i < MODEL_SYMBOLS; ++i) {
            if (m.symbol[i] == symbol) return uint32_t{m.freq[i]};
        }
        return UINT32_MAX;
    };
    std::vector<uint32_t> seen_x;
    uint32_t rescales = 0;
    while (rescales < 3) {
        // Read before the call, because the rescale happens inside it, ahead of coding the byte.
        bool will_rescale = m.total_freq > MODEL_MAX_TOTAL;
        uint32_t esc_before = m.esc_freq;
        model_encode_byte(m, coder, 'a');
        if (!will_rescale) continue;
        ++rescales;
        seen_x.push_back(freq_of('x'));
        if (rescales == 3) {
            EXPECT_EQ(m.seen_count, 1u);
            // The 1 is the count 'x' still had. The escape runs 9, 5, 3 over the first two
            // rescales, then (3 + 1) - 2 = 2.
            EXPECT_EQ(m.esc_freq, (esc_before + 1) - (esc_before + 1) / 2);
        }
    }
    EXPECT_EQ(seen_x, (std::vector<uint32_t>{2, 1, 0}));
    log.clear();
    // Taken before 'x' is coded, since coding it makes it seen again and shrinks the unseen part.
    uint32_t unseen_before = MODEL_SYMBOLS - m.seen_count;
    model_encode_byte(m, coder, 'x');
    ASSERT_EQ(log.size(), 2u);  // the escape, then the index
    // The escape ends exactly at the total, above every seen count.
    EXPECT_EQ(log[0].tot_freq - log[0].cum_freq, log[0].freq);
    EXPECT_EQ(log[1].tot_freq, unseen_before);
}

TEST(Model, NewByteGoesBehindOlderEqualCounts) {
    std::vector<interval> log;
    recording_coder::log = &log;
    recording_coder coder;
    order0_model m;
    for (uint8_t b : to_bytes("cab")) model_encode_byte(m, coder, b);
    EXPECT_EQ(m.symbol[0], uint32_t{'c'});
    EXPECT_EQ(m.symbol[1], uint32_t{'a'});
    EXPECT_EQ(m.symbol[2], uint32_t{'b'});
    model_encode_byte(m, coder, 'a');  // 'a' now 12: still no re-sort
    EXPECT_EQ(m.symbol[1], uint32_t{'a'});
    // Counts are now c=4, a=12, b=4; the sort is stable, so 'c' stays ahead of 'b', and 'd' with 4
    // comes last.
    model_encode_byte(m, coder, 'd');  // a new byte sorts: 'a' moves ahead
    EXPECT_EQ(m.symbol[0], uint32_t{'a'});
    EXPECT_EQ(m.symbol[1], uint32_t{'c'});
    EXPECT_EQ(m.symbol[3], uint32_t{'d'});
}

TEST(Model, AllValuesSeenLeavesOnlyTheStopperUnseen) {
    std::vector<interval> log;
    recording_coder::log = &log;
    recording_coder coder;
    order0_model m;
    // The total before the last value is 1 + 8 * 255 = 2041, so no rescale drops a byte along the
    // way.
    for (uint32_t b = 0; b < 256; ++b) model_encode_byte(m, coder, b);
    EXPECT_EQ(m.seen_count, 256u);
    EXPECT_GE(m.esc_freq, 1u);
    EXPECT_EQ(m.symbol[256], 256u);
    EXPECT_EQ(m.freq[256], 0u);
    // The total must equal the escape plus all counts; unseen entries add 0.
    uint32_t sum = m.esc_freq;
    for (uint16_t f : m.freq) sum += f;
    EXPECT_EQ(sum, m.total_freq);
}

// Answers coder_get_freq from a script, to steer the decoder.
struct scripted_coder : no_op_coder {
    // Static, because decode_payload is given only the type and the script must reach the coder it
    // uses.
    static inline std::vector<uint32_t> counts;
    static inline size_t next = 0;
    // Reading past the script throws std::out_of_range, which would not pass for the expected
    // corrupt_input.
    uint32_t coder_get_freq(uint32_t) { return counts.at(next++); }
};

TEST(Model, DecoderRejectsIndexOutsideTheUnseenEntries) {
    struct index_case {
        const char* name;
        std::vector<uint32_t> counts;
        bool corrupt;
    };
    // Counts come in pairs, one for the escape and one for the index. In a fresh model 0 of 1 is
    // the escape; after one byte the escape starts at 4 of 9. The index is added to the seen
    // count, so 255 then lands on entry 256, the stopper, and 254 on byte value 255.
    const index_case cases[] = {
        {"last byte value", {0, 255}, false},
        {"the never-coded symbol 256", {0, 256}, true},
        {"past the table", {0, 257}, true},
        {"far past the table", {0, 0xFFFFFFFF}, true},
        {"second new byte, index 255 selects the stopper", {0, 0, 4, 255}, true},
        {"second new byte, index 254", {0, 0, 4, 254}, false},
    };
    for (const index_case& c : cases) {
        SCOPED_TRACE(c.name);
        scripted_coder::counts = c.counts;
        scripted_coder::next = 0;
        // Every scripted byte is new and uses two counts, so the length is half the script.
        uint32_t length = c.counts.size() / 2;
        if (c.corrupt) {
            EXPECT_THROW(decode_payload<scripted_coder>({}, length), corrupt_input);
        } else {
            EXPECT_EQ(decode_payload<scripted_coder>({}, length).output.size(), length);
        }
    }
}

}  // namespace
