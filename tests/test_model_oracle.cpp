// The model against a plain, literal one (tests/reference_model.h) on seeded
// random inputs chosen to reach rescales, escapes of bytes that fell out of the
// table, ties in the sort and all 256 values: every interval handed to the
// coder, every table state and every decoded byte must agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "MODEL/o0c_v2a.h"
#include "tests/coder_harness.h"
#include "tests/recording_coder.h"
#include "tests/input_generators.h"
#include "tests/reference_model.h"

namespace {

// Decoder side: answers each coder_get_freq with a count inside the interval
// the encoder coded there (its first, its last or a random one), and records
// the intervals the decoder removes.
struct replaying_coder : no_op_coder {
    static inline const std::vector<interval>* script = nullptr;
    static inline std::vector<interval>* log = nullptr;
    static inline std::mt19937* rng = nullptr;
    size_t next = 0;
    void coder_init_decoder() { next = 0; }
    uint32_t coder_get_freq(uint32_t tot) {
        const interval& i = script->at(next++);
        EXPECT_EQ(tot, i.tot_freq);
        switch ((*rng)() % 3) {
            case 0: return i.cum_freq;
            case 1: return i.cum_freq + i.freq - 1;
            default: return i.cum_freq + (*rng)() % i.freq;
        }
    }
    void coder_decode_update(uint32_t cum, uint32_t freq, uint32_t tot) { log->push_back({cum, freq, tot}); }
};

// What the inputs reached in the reference model, to show that they test what
// they are meant to.
struct coverage {
    uint32_t rescales = 0;
    uint32_t escapes = 0;
    uint32_t returns = 0;           // escapes of a byte that was seen before and dropped
    uint32_t ties_after_sort = 0;   // adjacent equal counts right after a sort
    uint32_t most_seen = 0;
};

uint32_t adjacent_ties(const reference::model& m) {
    uint32_t ties = 0;
    for (uint32_t i = 1; i < m.seen_count; ++i) ties += m.entries[i].freq == m.entries[i - 1].freq;
    return ties;
}

std::vector<interval> reference_intervals(const bytes& input, coverage& cov) {
    std::vector<interval> log;
    recording_coder::log = &log;
    recording_coder coder;
    reference::model m;
    bool ever_seen[256] = {};
    for (uint8_t b : input) {
        bool rescales = m.total_freq > 2048;
        size_t before = log.size();
        reference::encode_byte(m, coder, b);
        bool escaped = log.size() - before == 2;
        cov.rescales += rescales;
        cov.escapes += escaped;
        cov.returns += escaped && ever_seen[b];
        if (rescales || escaped) cov.ties_after_sort += adjacent_ties(m);
        cov.most_seen = std::max(cov.most_seen, m.seen_count);
        ever_seen[b] = true;
    }
    return log;
}

// Phases of a few hundred to a few thousand bytes, each drawn with a skew from
// its own small alphabet: bytes fall out of the table at rescales and come back
// through the escape, and many counts are equal.
bytes shifting_alphabets(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    bytes out;
    while (out.size() < n) {
        std::vector<uint8_t> alphabet(1 + rng() % 40);
        for (uint8_t& a : alphabet) a = static_cast<uint8_t>(rng());
        std::geometric_distribution<size_t> pick(0.2);
        for (size_t k = 200 + rng() % 3000; k > 0 && out.size() < n; --k) {
            out.push_back(alphabet[pick(rng) % alphabet.size()]);
        }
    }
    return out;
}

// Long runs of one value broken by single bytes of any value: counts of 4 tie
// with each other and decay to 0 over rescales.
bytes runs_and_singletons(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    bytes out;
    uint8_t run = 0;
    while (out.size() < n) {
        if (rng() % 8 == 0) run = static_cast<uint8_t>(rng());
        for (size_t k = rng() % 300; k > 0 && out.size() < n; --k) out.push_back(run);
        for (size_t k = rng() % 5; k > 0 && out.size() < n; --k) out.push_back(static_cast<uint8_t>(rng()));
    }
    return out;
}

struct oracle_case {
    const char* name;
    bytes input;
};

std::vector<oracle_case> oracle_cases() {
    return {
        {"uniform random", generate_input(input_kind::random, 300000, 11)},
        {"executable-like", generate_input(input_kind::executable, 300000, 12)},
        {"text-like", generate_input(input_kind::text, 200000, 13)},
        {"least likely next", generate_input(input_kind::least_likely, 60000, 14)},
        {"shifting alphabets", shifting_alphabets(400000, 15)},
        {"runs and singletons", runs_and_singletons(300000, 16)},
    };
}

template <class T>
size_t first_difference(const std::vector<T>& a, const std::vector<T>& b) {
    size_t n = std::min(a.size(), b.size());
    return static_cast<size_t>(std::mismatch(a.begin(), a.begin() + n, b.begin()).first - a.begin());
}

TEST(ModelOracle, InputsReachWhatTheyAreMeantTo) {
    coverage all;
    for (const oracle_case& c : oracle_cases()) {
        coverage cov;
        reference_intervals(c.input, cov);
        EXPECT_GT(cov.rescales, 0u) << c.name;
        EXPECT_GT(cov.escapes, 0u) << c.name;
        all.returns += cov.returns;
        all.ties_after_sort += cov.ties_after_sort;
        all.most_seen = std::max(all.most_seen, cov.most_seen);
    }
    EXPECT_GT(all.returns, 1000u);
    EXPECT_GT(all.ties_after_sort, 1000u);
    EXPECT_EQ(all.most_seen, 256u);
}

TEST(ModelOracle, EncoderIntervalsMatch) {
    for (const oracle_case& c : oracle_cases()) {
        SCOPED_TRACE(c.name);
        coverage cov;
        std::vector<interval> expected = reference_intervals(c.input, cov);
        std::vector<interval> actual;
        recording_coder::log = &actual;
        encode_payload<recording_coder>(c.input);
        size_t at = first_difference(actual, expected);
        ASSERT_EQ(actual.size(), expected.size());
        ASSERT_EQ(at, expected.size()) << "interval " << at << ": " << actual[at] << " instead of "
                                       << expected[at];
    }
}

// After every byte the whole table, the counters and the order of the unseen
// entries included, is the reference's, with the steps of width W.
template <class W>
void expect_table_matches_after_every_byte() {
    std::vector<interval> sink;
    recording_coder::log = &sink;
    recording_coder coder;
    for (const oracle_case& c : oracle_cases()) {
        SCOPED_TRACE(c.name);
        order0_model m;
        reference::model r;
        for (size_t at = 0; at < c.input.size(); ++at) {
            model_encode_byte<W>(m, coder, c.input[at]);
            reference::encode_byte(r, coder, c.input[at]);
            sink.clear();
            ASSERT_EQ(m.total_freq, r.total_freq) << "after byte " << at;
            ASSERT_EQ(m.esc_freq, r.esc_freq) << "after byte " << at;
            ASSERT_EQ(m.seen_count, r.seen_count) << "after byte " << at;
            for (uint32_t i = 0; i < MODEL_SYMBOLS; ++i) {
                ASSERT_EQ(m.symbol[i], r.entries[i].symbol) << "entry " << i << " after byte " << at;
                ASSERT_EQ(m.freq[i], r.entries[i].freq) << "entry " << i << " after byte " << at;
            }
        }
    }
}

TEST(ModelOracle, TableMatchesAfterEveryByte) { expect_table_matches_after_every_byte<model_lanes8>(); }

#if defined(TALVORN_MODEL_AVX2)
// The loops take these steps wherever the processor runs them, so they are
// checked byte by byte as well.
TEST(ModelOracle, TableMatchesAfterEveryByteWith256BitSteps) {
    if (!model_avx2_usable()) GTEST_SKIP() << "this processor does not run AVX2";
    expect_table_matches_after_every_byte<model_lanes16>();
}
#endif

// The decoder, fed counts from anywhere inside each coded interval, removes
// exactly the encoder's intervals and returns the input.
TEST(ModelOracle, DecoderIntervalsAndBytesMatch) {
    std::mt19937 rng(17);
    replaying_coder::rng = &rng;
    for (const oracle_case& c : oracle_cases()) {
        SCOPED_TRACE(c.name);
        coverage cov;
        std::vector<interval> script = reference_intervals(c.input, cov);
        std::vector<interval> removed;
        replaying_coder::script = &script;
        replaying_coder::log = &removed;
        decoded d = decode_payload<replaying_coder>({}, static_cast<uint32_t>(c.input.size()));
        size_t at = first_difference(removed, script);
        ASSERT_EQ(removed.size(), script.size());
        ASSERT_EQ(at, script.size()) << "interval " << at << ": " << removed[at] << " instead of "
                                     << script[at];
        ASSERT_EQ(first_difference(d.output, c.input), c.input.size());
    }
}

}  // namespace
