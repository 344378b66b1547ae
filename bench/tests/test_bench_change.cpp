// The decisions of --compare's test on fixed samples: what it marks, what
// it leaves, and the rank distribution behind its p-values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "bench/change_test.h"
#include "bench/compare.h"

namespace {

// Seven runs of about 1 ms, scattered by some 0.3 % as on a quiet machine.
const std::vector<double> BASE = {1.000e-3, 1.003e-3, 0.998e-3, 1.001e-3, 0.997e-3, 1.004e-3, 0.999e-3};

std::vector<double> scaled(std::vector<double> v, double factor) {
    for (double& x : v) x *= factor;
    return v;
}

double median_of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

TEST(ChangeTest, RankDistributionIsExact) {
    // Two runs a side: the 6 orders give U = 0, 1, 2, 2, 3, 4.
    EXPECT_DOUBLE_EQ(rank_sum_cdf(2, 2, 0), 1.0 / 6);
    EXPECT_DOUBLE_EQ(rank_sum_cdf(2, 2, 1), 2.0 / 6);
    EXPECT_DOUBLE_EQ(rank_sum_cdf(2, 2, 2), 4.0 / 6);
    EXPECT_DOUBLE_EQ(rank_sum_cdf(2, 2, 4), 1.0);
    // Seven a side: 3432 orders, one with U = 0, one with U = 1, two with U = 2.
    EXPECT_NEAR(rank_sum_cdf(7, 7, 2), 4.0 / 3432, 1e-15);
    EXPECT_NEAR(rank_sum_cdf(7, 3, 0), 1.0 / 120, 1e-15);  // 10 over 3
    // Beyond the exact sizes the normal approximation takes over; at the
    // border both give the middle.
    EXPECT_NEAR(rank_sum_cdf(50, 50, 1250), 0.5, 0.01);
    EXPECT_NEAR(rank_sum_cdf(51, 50, 1275), 0.5, 0.01);
}

TEST(ChangeTest, DecisionsOnFixedSamples) {
    const change_rule rule;  // alpha 0.05, minimal effect 2 %
    // Rounds drifting upwards by 3 % over the run, as a machine warming up.
    std::vector<double> drifting;
    for (size_t i = 0; i < BASE.size(); ++i) drifting.push_back(BASE[i] * (1 + 0.005 * static_cast<double>(i)));
    std::vector<double> outlier = BASE;
    outlier[3] *= 3;
    std::vector<double> shifted_outlier = scaled(BASE, 1.05);
    shifted_outlier[0] *= 0.5;
    struct decision_case {
        const char* name;
        std::vector<double> now;
        bool significant, marked;
        double ratio;  // the estimate, to 0.5 %
    };
    const std::vector<decision_case> cases = {
        {"identical", BASE, false, false, 1.0},
        {"shifted 5 % slower", scaled(BASE, 1.05), true, true, 1.05},
        {"shifted 5 % faster", scaled(BASE, 0.95), true, true, 0.95},
        {"shifted 1 %: found, but below the minimal effect", scaled(BASE, 1.01), true, false, 1.01},
        {"one outlier", outlier, false, false, 1.0},
        {"shifted 5 % with one outlier the other way", shifted_outlier, true, true, 1.05},
        {"drift across rounds up to 3 %", drifting, true, false, 1.015},
    };
    for (const decision_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<change_test> t = test_change(BASE, c.now, rule);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->significant, c.significant) << "p = " << t->p_value;
        EXPECT_EQ(t->significant, t->p_value < rule.alpha);
        EXPECT_EQ(marked_change(*t, median_of(c.now) / median_of(BASE), rule), c.marked);
        EXPECT_NEAR(t->ratio, c.ratio, 0.005);
        EXPECT_LE(t->low, t->ratio);
        EXPECT_GE(t->high, t->ratio);
        // A significant change has an interval that leaves out 1.
        EXPECT_EQ(t->low > 1 || t->high < 1, t->significant);
    }
    // Every order of two sets apart is as unlikely as it can be: 2 / 3432.
    const std::vector<double> doubled = scaled(BASE, 2);
    const std::optional<change_test> apart = test_change(BASE, doubled, rule);
    EXPECT_NEAR(apart->p_value, 2.0 / 3432, 1e-12);
    // Its interval: the 9th pair ratio from either end, since of the 3432
    // orders 65 have U <= 8 (within 2.5 %) and 91 have U <= 9.
    EXPECT_NEAR(rank_sum_cdf(7, 7, 8), 65.0 / 3432, 1e-15);
    EXPECT_NEAR(rank_sum_cdf(7, 7, 9), 91.0 / 3432, 1e-15);
    std::vector<double> pairs;
    for (double a : doubled) {
        for (double b : BASE) pairs.push_back(a / b);
    }
    std::sort(pairs.begin(), pairs.end());
    EXPECT_NEAR(apart->low, pairs[8], 1e-12);
    EXPECT_NEAR(apart->high, pairs[pairs.size() - 9], 1e-12);
}

TEST(ChangeTest, TooFewRunsAreNotTested) {
    const change_rule rule;
    const std::vector<double> three(BASE.begin(), BASE.begin() + 3);
    // Three a side: no order is rarer than 2 / 20, above 0.05.
    EXPECT_FALSE(test_change(three, scaled(three, 2), rule));
    EXPECT_FALSE(test_change(BASE, {1e-3}, rule));
    EXPECT_FALSE(test_change({}, BASE, rule));
    change_rule loose;
    loose.alpha = 0.2;
    EXPECT_TRUE(test_change(three, scaled(three, 2), loose));
    // A larger minimal effect leaves a 5 % change unmarked.
    change_rule large;
    large.min_effect_percent = 10;
    const std::optional<change_test> t = test_change(BASE, scaled(BASE, 1.05), large);
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->significant);
    EXPECT_FALSE(marked_change(*t, 1.05, large));
}

// A run of `input_count` inputs, the model and 6 coders whose every timed figure
// is BASE times factor(input, row, figure), 0.3 % apart within the figure.
using factor_of = std::function<double(size_t input, const std::string& row, const std::string& figure)>;

nlohmann::json run_of(const factor_of& factor, size_t input_count = 8) {
    using nlohmann::json;
    const auto span = [&](size_t input, const std::string& row, const std::string& figure) {
        const std::vector<double> runs = scaled(BASE, factor(input, row, figure));
        return json{{"median_seconds", median_of(runs)}, {"seconds", runs}};
    };
    json inputs = json::array();
    for (size_t i = 0; i < input_count; ++i) {
        json coders = json::array();
        for (size_t k = 0; k < 6; ++k) {
            const std::string name = fmt::format("c{}", k);
            coders.push_back({{"coder", name},
                              {"size_bytes", 100},
                              {"encode", span(i, name, "encode")},
                              {"decode", span(i, name, "decode")},
                              {"alone", {{"encode", span(i, name, "alone encode")},
                                         {"decode", span(i, name, "alone decode")}}}});
        }
        inputs.push_back({{"input", fmt::format("in{}", i)},
                          {"length", 1000},
                          {"memcpy", span(i, "(memcpy)", "copy")},
                          {"model", {{"encode", span(i, "(model)", "encode")}, {"decode", span(i, "(model)", "decode")}}},
                          {"coders", coders}});
    }
    return {{"inputs", inputs}, {"machine", {{"cpu", "test"}}}};
}

// Up to +-`amplitude` per figure, fixed, as the drift of one figure between two processes.
double scatter(size_t input, const std::string& row, const std::string& figure, double amplitude = 0.01) {
    const size_t h = std::hash<std::string>{}(fmt::format("{}/{}/{}", row, figure, input));
    return 1 + (static_cast<double>(h % 201) / 100 - 1) * amplitude;
}

// The cells marked, as "input row figure".
std::vector<std::string> marked_cells(const comparison& c) {
    const std::vector<std::string> titles = {"size", "encode", "decode", "alone encode", "alone decode"};
    std::vector<std::string> marked;
    for (const compared_row& r : c.rows) {
        for (size_t f = 0; f < COMPARED_FIGURES; ++f) {
            if (r.cells[f].marked) marked.push_back(r.input + " " + r.name + " " + titles[f]);
        }
    }
    return marked;
}

TEST(ChangeTest, OneRunASideIsMarkedBeyondItsDrift) {
    const change_rule rule;
    const nlohmann::json base = run_of([](size_t, const std::string&, const std::string&) { return 1.0; });
    // The new run's machine 4 % slower throughout, every figure scattered by
    // up to 1 % about that, and in3's figures, taken in one slow second, 4 %
    // slower still: drift alone, every cell significant by its runs.
    const auto drifting = [](size_t input, const std::string& row, const std::string& figure) {
        return 1.04 * scatter(input, row, figure) * (input == 3 ? 1.04 : 1.0);
    };
    const comparison aa = compare_runs(base, run_of(drifting), "base", rule);
    EXPECT_EQ(aa.tested, 8u * (1 + 2 + 6 * 4));
    EXPECT_EQ(marked_cells(aa), std::vector<std::string>{});
    ASSERT_TRUE(aa.drift);
    EXPECT_NEAR(aa.drift->common_ratio, 1.04, 0.005);
    EXPECT_NEAR(aa.drift->input_ratios.at("in3"), 1.04 * 1.04, 0.005);

    // One coder's decode 6 % slower among those cells: marked on every
    // input, and nothing else.
    const comparison ab = compare_runs(base, run_of([&](size_t input, const std::string& row, const std::string& figure) {
        return drifting(input, row, figure) * (row == "c2" && figure == "decode" ? 1.06 : 1.0);
    }), "base", rule);
    std::vector<std::string> expected;
    for (size_t i = 0; i < 8; ++i) expected.push_back(fmt::format("in{}", i) + " c2 decode");
    EXPECT_EQ(marked_cells(ab), expected);

    // Pooled runs a side hold the drift in their samples: the test alone
    // marks, and every drifting cell (4 % less at most 1 %) is marked.
    nlohmann::json pooled_base = base, pooled_now = run_of(drifting);
    pooled_base["pooled_runs"] = pooled_now["pooled_runs"] = 4;
    const comparison pooled = compare_runs(pooled_base, pooled_now, "base", rule);
    EXPECT_FALSE(pooled.drift);
    EXPECT_EQ(pooled.marked, pooled.tested);
    // One side pooled, the other one process's runs: the band again.
    EXPECT_EQ(compare_runs(pooled_base, run_of(drifting), "base", rule).marked, 0u);
}

TEST(ChangeTest, TheDriftBandsEdge) {
    const change_rule rule;
    const std::optional<change_test> t = test_change(BASE, scaled(BASE, 1.2), rule);
    ASSERT_TRUE(t);
    // A spread of 1 %: the band reaches 5 spreads beyond the span of 1 and
    // both common ratios, whichever way they lie.
    const double width = std::exp(DRIFT_BAND_SPREADS * 0.01);
    struct band_case {
        double common, input_common, low, high;
    };
    for (const band_case& c : {band_case{1.03, 1.01, 1 / width, 1.03 * width},
                               band_case{0.97, 1.02, 0.97 / width, 1.02 * width},
                               band_case{1.0, 1.0, 1 / width, width}}) {
        const drift_band band = drift_band_of(0.01, c.common, c.input_common);
        EXPECT_DOUBLE_EQ(band.low, c.low);
        EXPECT_DOUBLE_EQ(band.high, c.high);
        // On the edge a change may be drift; just beyond it it is marked.
        EXPECT_FALSE(marked_change(*t, band.high, rule, band));
        EXPECT_FALSE(marked_change(*t, band.low, rule, band));
        EXPECT_TRUE(marked_change(*t, band.high * 1.0001, rule, band));
        EXPECT_TRUE(marked_change(*t, band.low / 1.0001, rule, band));
    }
    // The spread: the median absolute deviation of the log ratios from the
    // common one, as a normal sigma.
    EXPECT_NEAR(drift_spread({1.0, 1.01, 1 / 1.01, 1.02, 1 / 1.02}, 1.0), 1.4826 * std::log(1.01), 1e-12);
    EXPECT_NEAR(drift_spread({1.03, 1.03 * 1.01, 1.03 / 1.01}, 1.03), 1.4826 * std::log(1.01), 1e-12);
}

TEST(ChangeTest, SignedRankIsExact) {
    // Three values: 8 signs, the positive ranks summing to 0, 1, 2, 3, 3, 4, 5, 6.
    EXPECT_DOUBLE_EQ(signed_rank_p({0.1, 0.2, 0.3}), 2.0 / 8);
    EXPECT_DOUBLE_EQ(signed_rank_p({-0.1, 0.2, 0.3}), 4.0 / 8);
    EXPECT_DOUBLE_EQ(signed_rank_p({0.1, -0.2, 0.3}), 6.0 / 8);  // W- = 2: P(W <= 2) = 3 / 8, twice that
    // Eleven of one sign: 2 of the 2048 signs are as extreme.
    const std::vector<double> eleven = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    EXPECT_DOUBLE_EQ(signed_rank_p(eleven), 2.0 / 2048);
    std::vector<double> one_against = eleven;
    one_against[0] = -1;  // W- = 1: the sums 0 and 1, 2 of 2048 each side
    EXPECT_DOUBLE_EQ(signed_rank_p(one_against), 4.0 / 2048);
    // Zeros are left out; tied magnitudes share their mean rank.
    EXPECT_DOUBLE_EQ(signed_rank_p({0, 0.1, -0.2, 0.3}), 6.0 / 8);
    EXPECT_DOUBLE_EQ(signed_rank_p({0.1, -0.1, 0.2}), 4.0 / 8);  // W- = 1.5: P(W <= 1) = 2 / 8 a side
    EXPECT_DOUBLE_EQ(signed_rank_p({}), 1.0);
    // Beyond the exact sizes the normal approximation, symmetric values at the middle.
    std::vector<double> many;
    for (size_t i = 1; i <= SIGNED_RANK_EXACT + 2; ++i) many.push_back(i % 2 ? static_cast<double>(i) : -static_cast<double>(i));
    EXPECT_GT(signed_rank_p(many), 0.8);
    const loop_shift l = test_loop_shift(eleven, 0.05 / 30);
    EXPECT_TRUE(l.shifted);
    EXPECT_DOUBLE_EQ(l.ratio, std::exp(6.0));
    EXPECT_FALSE(test_loop_shift(one_against, 0.05 / 30).shifted);
}

TEST(ChangeTest, ACellOfAShiftedLoop) {
    const change_rule rule;  // minimal effect 2 %
    const change_test significant = *test_change(BASE, scaled(BASE, 1.05), rule);
    const change_test not_significant = *test_change(BASE, BASE, rule);
    loop_shift slower;
    slower.shifted = true;
    slower.ratio = 1.04;
    loop_shift not_shifted = slower;
    not_shifted.shifted = false;
    struct cell_case {
        const char* name;
        const change_test& over_input;
        double ratio, over_input_ratio;
        const loop_shift& loop;
        bool marked;
    };
    for (const cell_case& c : {
             cell_case{"moved with its loop", significant, 1.06, 1.05, slower, true},
             cell_case{"its loop not shifted", significant, 1.06, 1.05, not_shifted, false},
             cell_case{"its runs not significant over its input's ratio", not_significant, 1.06, 1.05, slower, false},
             cell_case{"less than the minimal effect over its input", significant, 1.06, 1.019, slower, false},
             cell_case{"just the minimal effect", significant, 1.06, 1.02, slower, true},
             cell_case{"moved against its loop over its input", significant, 1.03, 0.97, slower, false},
             cell_case{"faster than the base, though slower than its input", significant, 0.99, 1.03, slower, false},
         }) {
        EXPECT_EQ(marked_with_loop(c.over_input, c.ratio, c.over_input_ratio, rule, c.loop), c.marked) << c.name;
    }
}

// One run a side of 12 inputs, each figure scattered about the machine's
// drift: whether a loop that moved on every input is marked within its band,
// and that drift of whole inputs or of scattered figures is not.
TEST(ChangeTest, ALoopThatMovedOnEveryInputIsMarkedWithinItsBand) {
    const change_rule rule;
    constexpr size_t INPUTS = 12;
    const nlohmann::json base = run_of([](size_t, const std::string&, const std::string&) { return 1.0; }, INPUTS);
    struct loop_case {
        const char* name;
        factor_of factor;
        std::string loop;               // the loop that should be found shifted, or ""
        std::vector<size_t> marked_in;  // the inputs whose figure of that loop is marked
    };
    // The machine 4 % slower, each figure scattered by up to 2 % (a band
    // of some 7 % either way), in5's figures all 8 % slower still.
    const auto drifting = [](size_t input, const std::string& row, const std::string& figure) {
        return 1.04 * scatter(input, row, figure, 0.02) * (input == 5 ? 1.08 : 1.0);
    };
    std::vector<size_t> but_in0;  // in0's runs of c2's decode are scattered widely, below
    for (size_t i = 1; i < INPUTS; ++i) but_in0.push_back(i);
    const std::vector<loop_case> cases = {
        {"one coder's decode 5 % slower on every input, each cell within its band",
         [&](size_t input, const std::string& row, const std::string& figure) {
             return drifting(input, row, figure) * (row == "c2" && figure == "decode" ? 1.05 : 1.0);
         },
         "c2 decode", but_in0},
        {"drift and scattered outliers: one figure of each of three loops 5 % off, and one wild run",
         [&](size_t input, const std::string& row, const std::string& figure) {
             const bool off = (input == 1 && row == "c0" && figure == "encode") ||
                              (input == 7 && row == "c4" && figure == "alone decode") ||
                              (input == 9 && row == "(model)" && figure == "decode");
             return drifting(input, row, figure) * (off ? 1.05 : 1.0);
         },
         "", {}},
        {"one input 8 % slower for every figure, the machine 4 %, one loop 1 % on every input",
         [&](size_t input, const std::string& row, const std::string& figure) {
             return 1.04 * scatter(input, row, figure, 0.004) * (input == 5 ? 1.08 : 1.0) *
                    (row == "c5" && figure == "encode" ? 1.01 : 1.0);
         },
         "c5 encode", {}},
    };
    // A total on both sides (here in11's figures again): the inputs' sum,
    // compared but no input of the loops' test.
    const auto with_total = [](nlohmann::json run) {
        run["total"] = run["inputs"][INPUTS - 1];
        run["total"]["input"] = "total";
        return run;
    };
    for (const loop_case& lc : cases) {
        SCOPED_TRACE(lc.name);
        nlohmann::json now = run_of(lc.factor, INPUTS);
        now["inputs"][3]["coders"][1]["decode"]["seconds"][2] = 0.5;  // one run of c1's decode on in3, 500 times as slow
        // in0's c2 decode: its median where the drift puts it, its runs 7 %
        // either way: each slower than the base's, but not than the base's
        // times in0's common ratio, so not marked through its loop.
        const double in0_c2 = now["inputs"][0]["coders"][2]["decode"]["median_seconds"].get<double>();
        std::vector<double> wide;
        for (double f : {0.93, 1.07, 0.94, 1.06, 0.95, 1.05, 1.0}) wide.push_back(in0_c2 * f);
        now["inputs"][0]["coders"][2]["decode"]["seconds"] = wide;
        const comparison c = compare_runs(with_total(base), with_total(now), "base", rule);
        ASSERT_TRUE(c.drift);
        EXPECT_DOUBLE_EQ(c.drift->loop_alpha, rule.alpha / (2 + 6 * 4));  // the model's and the coders'; not memcpy
        EXPECT_EQ(c.drift->loop_inputs, INPUTS);
        std::vector<std::string> shifted;
        for (const auto& [loop, shift] : c.drift->loops) {
            if (shift.shifted) shifted.push_back(loop);
        }
        EXPECT_EQ(shifted, lc.loop.empty() ? std::vector<std::string>{} : std::vector<std::string>{lc.loop});
        std::vector<std::string> expected;
        for (size_t i : lc.marked_in) expected.push_back(fmt::format("in{} ", i) + lc.loop);
        if (!lc.marked_in.empty()) expected.push_back("total " + lc.loop);  // in11's figure: marked as in11's
        EXPECT_EQ(marked_cells(c), expected);
        // Every one of them within its band: marked for its loop alone.
        for (const compared_row& r : c.rows) {
            for (size_t f = 1; f < COMPARED_FIGURES; ++f) {
                const compared_cell& cell = r.cells[f];
                if (!cell.marked) continue;
                EXPECT_TRUE(cell.by_loop);
                EXPECT_GE(*cell.ratio, cell.band->low);
                EXPECT_LE(*cell.ratio, cell.band->high);
            }
        }
    }
}

}  // namespace
