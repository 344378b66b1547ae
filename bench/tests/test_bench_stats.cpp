// Medians, bests and totals of the timings, the derived figures, and the
// warning of a slow round.
#include <gtest/gtest.h>

#include "bench/report_rows.h"
#include "bench/results.h"
#include "bench/span_clock.h"
#include "bench/timing_stats.h"

namespace {

// Keeps total_seconds as the sum of the seconds, though summarize takes its figures from the two
// lists alone.
span_samples samples_of(const std::vector<double>& seconds, const std::vector<double>& cycles) {
    span_samples s;
    s.seconds = seconds;
    s.cycles = cycles;
    for (double v : seconds) s.total_seconds += v;
    return s;
}

TEST(TimingStats, MedianAndBest) {
    struct stats_case {
        const char* name;
        std::vector<double> values;
        double median, best, mad;
    };
    // In the outlier case the deviations from 2 are 0, 0 and 98, whose median is 0. In the last
    // case the sorted values 8.5, 9.5, 10, 10.5 give (9.5 + 10) / 2 = 9.75, and the sorted
    // deviations 0.25, 0.25, 0.75, 1.25 give 0.5.
    const std::vector<stats_case> cases = {
        {"one", {3}, 3, 3, 0},
        {"odd count, unsorted", {5, 1, 4, 2, 3}, 3, 1, 1},
        {"even count: mean of the middle two", {4, 1, 3, 2}, 2.5, 1, 1},
        {"an outlier moves neither the median nor the deviation", {2, 2, 100}, 2, 2, 0},
        {"deviations 1.25, 0.25, 0.75, 0.25: mean of the middle two", {10, 9.5, 10.5, 8.5}, 9.75, 8.5, 0.5},
    };
    for (const stats_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> cycles;
        // Cycles on another scale than the seconds show up a summary that mixes the two lists.
        for (double v : c.values) cycles.push_back(v * 1000);
        span_summary s = summarize(samples_of(c.values, cycles));
        EXPECT_DOUBLE_EQ(s.median_seconds, c.median);
        EXPECT_DOUBLE_EQ(s.best_seconds, c.best);
        EXPECT_DOUBLE_EQ(s.median_cycles, c.median * 1000);
        EXPECT_DOUBLE_EQ(s.best_cycles, c.best * 1000);
        EXPECT_DOUBLE_EQ(s.mad_seconds, c.mad);
        EXPECT_DOUBLE_EQ(spread_percent(s), c.mad / c.median * 100);
        EXPECT_EQ(s.runs, c.values.size());
    }
    // Without samples there is no smallest element to read and no middle one; both figures fall
    // back to 0.
    span_summary none = summarize(span_samples{});
    EXPECT_EQ(none.runs, 0u);
    EXPECT_EQ(none.median_seconds, 0);
}

TEST(TimingStats, SpanIsMeasured) {
    span_samples s;
    span_start start = span_begin();
    // Volatile keeps the compiler from dropping the loop, so the span has work to time.
    volatile uint64_t sink = 0;
    for (int i = 0; i < 100000; ++i) sink = sink + i;
    span_end(start, s);
    ASSERT_EQ(s.seconds.size(), 1u);
    EXPECT_GT(s.seconds[0], 0);
    EXPECT_GT(s.cycles[0], 0);
    // Exact equality holds because the total is 0 plus this one sample.
    EXPECT_EQ(s.total_seconds, s.seconds[0]);
}

// The order of the two sizes differs between calls: compression_ratio divides the first by the
// second (1000 / 250 = 4), while bits_per_byte takes the compressed size first (250 * 8 / 1000 =
// 2).
TEST(Results, DerivedFigures) {
    EXPECT_DOUBLE_EQ(*compression_ratio(1000, 250), 4.0);
    EXPECT_DOUBLE_EQ(*bits_per_byte(250, 1000), 2.0);
    EXPECT_NEAR(*overhead_percent(110, 100), 10.0, 1e-9);
    EXPECT_DOUBLE_EQ(*speed_mb_s(2000000, 0.5), 4.0);
    EXPECT_DOUBLE_EQ(*cycles_per_input_byte(1000, 5000), 5.0);
    // What has no value stays empty rather than infinite or NaN.
    EXPECT_FALSE(compression_ratio(0, 4));
    EXPECT_FALSE(bits_per_byte(4, 0));
    EXPECT_FALSE(overhead_percent(4, 0));
    EXPECT_FALSE(speed_mb_s(1000, 0));
    EXPECT_FALSE(cycles_per_input_byte(0, 10));
}

TEST(Results, TotalSumsSizesAndTimes) {
    input_result a, b;
    a.name = "first";
    a.length = 1000;
    a.entropy_bytes = 400;
    a.intervals = 1100;
    a.ideal_bits = 3000;
    // Each span's braces follow the fields of span_summary: median and best seconds, median and
    // best cycles, deviation, runs, then the two lists of runs, left empty here.
    a.coders.push_back({"pindor", 500, 0, {2, 1, 20, 10, 0, 5, {}, {}}, {4, 3, 40, 30, 0, 5, {}, {}}, {1, 1, 9, 8, 0, 5, {}, {}}, {2, 2, 19, 18, 0, 5, {}, {}}, {40, 1e-5},
                        {5, 4, 50, 40, 0, 5, {}, {}}, {6, 5, 60, 50, 0, 5, {}, {}}, 100, 200, {96, 5000, 6000}});
    b.name = "second";
    b.length = 3000;
    b.entropy_bytes = 600;
    b.intervals = 3300;
    b.ideal_bits = 5000;
    b.coders.push_back({"pindor", 700, 0, {6, 5, 60, 50, 0, 5, {}, {}}, {8, 7, 80, 70, 0, 5, {}, {}}, {3, 3, 29, 28, 0, 5, {}, {}}, {4, 4, 39, 38, 0, 5, {}, {}}, {30, 2e-5},
                        {7, 6, 70, 60, 0, 5, {}, {}}, {8, 7, 80, 70, 0, 5, {}, {}}, 300, 400, {96, 9000, 4000}});
    // The runs are summed run by run while both parts have as many.
    a.coders[0].encode.seconds = {1, 2, 3};
    a.coders[0].encode.cycles = {10, 20, 30};
    b.coders[0].encode.seconds = {4, 5, 6};
    b.coders[0].encode.cycles = {40, 50, 60};
    // Three runs cannot be paired with two, so the total drops the decode runs, yet the summary
    // figures still add up: 40 + 80 = 120 median cycles.
    a.coders[0].decode.seconds = {1, 2, 3};
    b.coders[0].decode.seconds = {4, 5};
    input_result t = total_of({a, b});
    EXPECT_EQ(t.coders[0].encode.seconds, (std::vector<double>{5, 7, 9}));
    EXPECT_EQ(t.coders[0].encode.cycles, (std::vector<double>{50, 70, 90}));
    EXPECT_TRUE(t.coders[0].decode.seconds.empty());
    EXPECT_EQ(t.name, "total");
    EXPECT_EQ(t.length, 4000u);
    EXPECT_DOUBLE_EQ(t.entropy_bytes, 1000);
    // Derived from the summed sizes, 1000 * 8 / 4000 = 2; the mean of the two files' own figures,
    // 3.2 and 1.6, would be 2.4.
    EXPECT_DOUBLE_EQ(t.entropy_bits_per_byte, 2.0);
    ASSERT_EQ(t.coders.size(), 1u);
    EXPECT_EQ(t.coders[0].coder, "pindor");
    EXPECT_EQ(t.coders[0].container_bytes, 1200u);
    // The sum of the medians, 2 + 6, and not the median of the summed runs 5, 7, 9, which would be
    // 7.
    EXPECT_DOUBLE_EQ(t.coders[0].encode.median_seconds, 8);
    EXPECT_DOUBLE_EQ(t.coders[0].encode.best_seconds, 6);
    EXPECT_DOUBLE_EQ(t.coders[0].decode.median_cycles, 120);
    EXPECT_DOUBLE_EQ(t.coders[0].decode.best_cycles, 100);
    EXPECT_DOUBLE_EQ(t.coders[0].alone_encode.median_cycles, 38);
    EXPECT_DOUBLE_EQ(t.coders[0].alone_decode.best_cycles, 56);
    EXPECT_EQ(t.intervals, 4400u);
    EXPECT_DOUBLE_EQ(t.ideal_bits, 8000);
    EXPECT_DOUBLE_EQ(t.coders[0].loss.fixed_bits, 70);
    EXPECT_DOUBLE_EQ(t.coders[0].cold_encode.median_seconds, 12);
    EXPECT_DOUBLE_EQ(t.coders[0].cold_decode_faults, 600);
    // One input is in memory at a time: the peaks are the largest input's.
    EXPECT_EQ(t.coders[0].memory.state_bytes, 96u);
    // The largest value is taken field by field: the encode peak comes from the second input, the
    // decode peak from the first.
    EXPECT_EQ(t.coders[0].memory.encode_peak_bytes, 9000u);
    EXPECT_EQ(t.coders[0].memory.decode_peak_bytes, 6000u);
}

// Every measurement's second round 10 % slow, and one measurement with an
// outlier of its own in the third.
input_result slow_second_round(const std::string& name) {
    input_result r;
    r.name = name;
    // Sets the median to `base` outright instead of computing it, so each run divided by its
    // median gives back its factor. The cycles stay empty.
    auto set = [](span_summary& s, double base, std::vector<double> factors) {
        for (double f : factors) s.seconds.push_back(base * f);
        s.median_seconds = base;
        s.runs = static_cast<uint32_t>(factors.size());
    };
    set(r.copy, 1, {1, 1.1, 1, 1});
    set(r.model.encode, 2, {1, 1.1, 1, 1});
    set(r.model.decode, 3, {1, 1.1, 3, 1});
    r.coders.resize(1);
    for (span_summary* s : {&r.coders[0].encode, &r.coders[0].decode, &r.coders[0].alone_encode,
                            &r.coders[0].alone_decode}) {
        set(*s, 4, {1, 1.1, 1, 1, 1});  // a fifth round the others lack is left out
    }
    return r;
}

TEST(Results, RoundFactorsShowASlowRound) {
    // The median over the measurements sees the round, not the outlier.
    const input_result r = slow_second_round("in");
    // In the third round six of the seven spans have factor 1 and model.decode has 3, so the
    // median stays 1; in the second all seven have 1.1.
    const std::vector<double> factors = round_factors(r);
    ASSERT_EQ(factors.size(), 4u);
    EXPECT_DOUBLE_EQ(factors[0], 1);
    EXPECT_DOUBLE_EQ(factors[1], 1.1);
    EXPECT_DOUBLE_EQ(factors[2], 1);
    // From the lowest factor, 1, to the highest, 1.1, is 10 %; a tolerance is needed as 1.1 has no
    // exact binary form.
    EXPECT_NEAR(*round_spread_percent(factors), 10, 1e-9);
    // A single round has no other to differ from, so the result is empty.
    EXPECT_FALSE(round_spread_percent({1.0}));
}

TEST(Results, ASlowRoundIsWarnedForTheRunAndTheInput) {
    // A round spans every input: the total's rounds, summed over the inputs
    // run by run, are the run's.
    bench_results results;
    results.plan.interleave = true;
    results.inputs = {slow_second_round("a")};
    // The total of one input carries that input's runs unchanged, so the slow round shows in both
    // and two warnings are due, the total's first.
    results.total = total_of(results.inputs);
    std::vector<std::string> rounds;
    for (const std::string& line : spread_warnings(results)) {
        // The search for the colon starts at 9, just past "warning: ", so it skips that word's own
        // colon and the cut ends after the name, as in "warning: total".
        if (line.find("between rounds") != std::string::npos) rounds.push_back(line.substr(0, line.find(':', 9)));
    }
    EXPECT_EQ(rounds, (std::vector<std::string>{"warning: total", "warning: a"}));
    // Back to back there are no rounds to warn of.
    results.plan.interleave = false;
    // Only the plan has changed since the check above; the runs still hold the slow round.
    for (const std::string& line : spread_warnings(results)) EXPECT_EQ(line.find("between rounds"), std::string::npos);
}

}  // namespace
