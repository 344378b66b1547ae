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
#include "generators/generated_inputs.h"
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

// The same for the search by products (scaled_decoder): every table step
// is answered with a scale r, drawn anew each time from the whole span the
// products must hold (up to the largest r with tot * r < 2^32), and a code
// from anywhere inside r times the coded interval, or, for the escape, also
// past r times the total (damaged input). Records the intervals removed, in
// counts again, and fails on bounds that are not multiples of r.
struct scaled_replaying_coder : replaying_coder {
    uint32_t r = 1;
    uint32_t code = 0;
    uint32_t tot = 1;

    coder_scaled coder_scale(uint32_t tot_freq) {
        const interval& i = script->at(next++);
        EXPECT_EQ(tot_freq, i.tot_freq);
        tot = tot_freq;
        const uint32_t most = UINT32_MAX / tot_freq;
        switch ((*rng)() % 4) {
            case 0: r = most; break;
            case 1: r = 1 + (*rng)() % most; break;
            case 2: r = std::max(1u, std::min(most, static_cast<uint32_t>((*rng)() | 0xFFFFu))); break;  // carries out of the low halves
            default: r = 1 + (*rng)() % 300; break;
        }
        const uint64_t lo = uint64_t{i.cum_freq} * r;
        uint64_t width = uint64_t{i.freq} * r;
        if (i.cum_freq + i.freq == i.tot_freq && (*rng)() % 4 == 0) width = uint64_t{UINT32_MAX} + 1 - lo;
        switch ((*rng)() % 3) {
            case 0: code = static_cast<uint32_t>(lo); break;
            case 1: code = static_cast<uint32_t>(lo + width - 1); break;
            default: code = static_cast<uint32_t>(lo + (*rng)() % width); break;
        }
        return {r, code};
    }
    uint32_t coder_count(uint32_t) const { return code / r; }
    uint32_t coder_get_freq(uint32_t tot_freq) {
        coder_scale(tot_freq);
        return coder_count(tot_freq);
    }
    void coder_decode_bounds(uint32_t lo, uint32_t hi) {
        EXPECT_EQ(lo % r, 0u) << "lower bound " << lo << " of r " << r;
        EXPECT_EQ(hi % r, 0u) << "upper bound " << hi << " of r " << r;
        log->push_back({lo / r, (hi - lo) / r, tot});
    }
};
static_assert(scaled_decoder<scaled_replaying_coder>);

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

// Whether m's counters and whole table, the order of the unseen entries
// included, are r's.
::testing::AssertionResult same_table(const order0_model& m, const reference::model& r) {
    if (m.total_freq != r.total_freq || m.esc_freq != r.esc_freq || m.seen_count != r.seen_count) {
        return ::testing::AssertionFailure() << "counters " << m.total_freq << "/" << m.esc_freq << "/" << m.seen_count
                                             << " instead of " << r.total_freq << "/" << r.esc_freq << "/"
                                             << r.seen_count;
    }
    for (uint32_t i = 0; i < MODEL_SYMBOLS; ++i) {
        if (m.symbol[i] != r.entries[i].symbol || m.freq[i] != r.entries[i].freq) {
            return ::testing::AssertionFailure() << "entry " << i << ": (" << m.symbol[i] << ", " << m.freq[i]
                                                 << ") instead of (" << r.entries[i].symbol << ", "
                                                 << r.entries[i].freq << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

// After every byte the tables of the encoder and of the decoder, decoding
// that byte from the encoder's intervals of it, are the reference's, with
// the steps of width W. The decoder's sort is its own (model_insert.h).
template <class W>
void expect_tables_match_after_every_byte() {
    std::mt19937 rng(29);
    std::vector<interval> coded;
    std::vector<interval> removed;
    recording_coder::log = &coded;
    replaying_coder::script = &coded;
    replaying_coder::log = &removed;
    replaying_coder::rng = &rng;
    recording_coder coder;
    for (const oracle_case& c : oracle_cases()) {
        SCOPED_TRACE(c.name);
        order0_model m;
        order0_model dm;
        model_front_sums front;
        reference::model r;
        for (size_t at = 0; at < c.input.size(); ++at) {
            coded.clear();
            removed.clear();
            model_encode_byte<W>(m, coder, c.input[at]);
            replaying_coder decoder;
            ASSERT_EQ(model_decode_byte<W>(dm, front, decoder), c.input[at]) << "byte " << at;
            reference::encode_byte(r, coder, c.input[at]);
            ASSERT_TRUE(same_table(m, r)) << "encoder, after byte " << at;
            ASSERT_TRUE(same_table(dm, r)) << "decoder, after byte " << at;
        }
    }
}

TEST(ModelOracle, TableMatchesAfterEveryByte) { expect_tables_match_after_every_byte<model_narrow>(); }

#if defined(TALVORN_MODEL_AVX2)
// The loops take these steps wherever the processor runs them, so they are
// checked byte by byte as well.
TEST(ModelOracle, TableMatchesAfterEveryByteWith256BitSteps) {
    if (!model_avx2_usable()) GTEST_SKIP() << "this processor does not run AVX2";
    expect_tables_match_after_every_byte<model_lanes16>();
}
#endif

// Runs `decode` (the input's length -> the bytes decoded) on every case,
// with the replaying coders answering from the reference's intervals, and
// checks that it removes exactly those intervals and returns the input.
template <class Decode>
void expect_replayed_decode(uint32_t seed, Decode decode) {
    std::mt19937 rng(seed);
    replaying_coder::rng = &rng;
    for (const oracle_case& c : oracle_cases()) {
        SCOPED_TRACE(c.name);
        coverage cov;
        std::vector<interval> script = reference_intervals(c.input, cov);
        std::vector<interval> removed;
        replaying_coder::script = &script;
        replaying_coder::log = &removed;
        const bytes output = decode(static_cast<uint32_t>(c.input.size()));
        size_t at = first_difference(removed, script);
        ASSERT_EQ(removed.size(), script.size());
        ASSERT_EQ(at, script.size()) << "interval " << at << ": " << removed[at] << " instead of "
                                     << script[at];
        ASSERT_EQ(output.size(), c.input.size());
        ASSERT_EQ(first_difference(output, c.input), c.input.size());
    }
}

// The decoder with the search by products, byte by byte with the steps of
// width W: it removes exactly the encoder's intervals, as bounds in units of
// the scale it was handed, and returns the input.
template <class W>
void expect_scaled_decoder_matches() {
    expect_replayed_decode(31, [](uint32_t length) {
        order0_model m;
        model_front_sums front;
        scaled_replaying_coder decoder;
        bytes output;
        for (uint32_t at = 0; at < length; ++at) output.push_back(static_cast<uint8_t>(model_decode_byte<W>(m, front, decoder)));
        return output;
    });
}

TEST(ModelOracle, ScaledDecoderIntervalsAndBytesMatch) { expect_scaled_decoder_matches<model_narrow>(); }

#if defined(TALVORN_MODEL_AVX2)
TEST(ModelOracle, ScaledDecoderIntervalsAndBytesMatchWith256BitSteps) {
    if (!model_avx2_usable()) GTEST_SKIP() << "this processor does not run AVX2";
    expect_scaled_decoder_matches<model_lanes16>();
}
#endif

// The decoder, fed counts from anywhere inside each coded interval, removes
// exactly the encoder's intervals and returns the input.
TEST(ModelOracle, DecoderIntervalsAndBytesMatch) {
    expect_replayed_decode(17, [](uint32_t length) { return decode_payload<replaying_coder>({}, length).output; });
}

}  // namespace
