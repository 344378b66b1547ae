// Whether two runs' samples of one timed figure differ by more than drift:
// a rank test on the runs' times, an interval for the ratio of the two, and
// the decision that marks a cell of --compare. Plain numbers in and out;
// nothing here measures.
//
// The test is Mann-Whitney's U on the two sets of times: it asks only
// whether a run of one set tends to be slower than a run of the other, so a
// single outlier moves it by one rank at most, it assumes no distribution
// (timings are skewed, with a long slow tail), and its exact distribution
// holds the stated error rate with few runs, where a t-test's does not: at
// alpha 0.05 from 4 runs a side (with 3, the most extreme ranks already have
// a probability of 0.1, so no cell can be marked). The ratio is the
// Hodges-Lehmann estimate (the median of every new / base pair of runs) with
// its distribution-free interval from the same U distribution. A difference
// the test finds can still be the machine's drift between the runs, not the
// code: hence the minimal effect below which nothing is marked.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

struct change_rule {
    double alpha = 0.05;            // the test's error rate, two-sided
    double min_effect_percent = 2;  // a change smaller than this is not marked
};

struct change_test {
    double p_value = 1;  // two-sided, of the hypothesis that neither set tends to be slower
    double ratio = 1;    // Hodges-Lehmann estimate of new / base
    double low = 1;      // its interval at confidence 1 - alpha (as near as the U distribution allows)
    double high = 1;
    bool significant = false;  // p_value < alpha
};

// The test of `now` against `base` (times, all above 0); empty where either
// set has fewer than 2 runs or the two cannot reach p < alpha (too few runs
// for any order of them to be that unlikely).
std::optional<change_test> test_change(const std::vector<double>& base, const std::vector<double>& now,
                                       const change_rule& rule);

// A cell is marked when the change is significant and the ratio of the
// medians is at least the minimal effect away from 1.
bool marked_change(const change_test& t, double median_ratio, const change_rule& rule);

// P(U <= u) under the hypothesis, for sets of n and m runs without ties:
// exact for n * m up to EXACT_PAIRS, else the normal approximation.
double rank_sum_cdf(size_t n, size_t m, double u);
constexpr size_t EXACT_PAIRS = 2500;
