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
// code: hence the minimal effect below which nothing is marked, and, where a
// side holds one process's runs, the drift band below.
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

// Between two processes of one build the machine drifts by more than the
// runs inside either show (measured on a shared guest: a whole run 0.5 to
// 3.5 % slower than the next, and one input's figures, taken in the same
// second, a few percent more; the runs of one figure within 0.3 % of each
// other), so a test of one run against one finds that drift significant.
// A comparison of one run a side measures it on itself instead: the ratios
// of its timed cells have a common ratio (their median: a slower machine
// slows every cell alike), each input's cells one of their own (a slow
// second slows one input's), and a spread about the common ratio (their
// median absolute deviation from it, scaled as a normal sigma), none of
// which a change in one coder, a few of the cells, moves by much. A ratio
// within the band is not marked.
struct drift_band {
    double low = 1;  // new / base ratios from low to high may be drift; {1, 1}: none is
    double high = 1;
};

// The band's half-width beyond the common ratios, in spreads: drift has a
// long tail (one cell in ten beyond 3.8 spreads of it), and at 5 none of
// the 130 A/A comparisons of one run a side it was chosen on marked more
// than 2.2 % of their cells (bench.md).
constexpr double DRIFT_BAND_SPREADS = 5;

// The spread of cells with these ratios new / base about `common`: the
// median absolute deviation of their log ratios from its, as a normal sigma.
double drift_spread(const std::vector<double>& ratios, double common);

// The band from the least of 1, `common` and `input_common` less
// DRIFT_BAND_SPREADS spreads to the largest plus as many, in log ratio.
drift_band drift_band_of(double spread, double common, double input_common);

// A cell is marked when the change is significant, the ratio of the medians
// is at least the minimal effect away from 1 and it lies outside `band`.
bool marked_change(const change_test& t, double median_ratio, const change_rule& rule, const drift_band& band = {});

// A change of the code in one loop (a coder in one direction, with the model
// or alone) moves that loop on every input, while drift moves all of one
// input's figures (a slow second) or scattered figures: so one run a side
// also tests each loop across the inputs. A loop's residuals are the log
// ratios of its times over their inputs' common ratios, one an input (the
// total, their sum, left out); Wilcoxon's signed-rank test asks whether
// they lie about 0, assuming only that an unchanged loop's residual is as
// likely above as below, independently from input to input. The loops are
// many (30 with seven coders), so each is tested at alpha over their number
// (Bonferroni): were that assumption true, an unchanged build would show a
// shifted loop at most alpha of the time. Between two processes it is not:
// a loop can run slower by a fixed factor for a whole process (bench.md),
// which this test finds exactly as it finds a change of code.
struct loop_shift {
    double p_value = 1;  // two-sided, of the hypothesis that the residuals lie about 0
    double ratio = 1;    // the residuals' median, as a ratio: how far the loop moved beyond its inputs
    bool shifted = false;  // p_value below the loops' alpha
};

// The exact two-sided p-value of Wilcoxon's signed-rank test of `x` about
// 0 (zeros left out, tied magnitudes given their mean rank; the normal
// approximation beyond SIGNED_RANK_EXACT values); 1 without any value.
double signed_rank_p(const std::vector<double>& x);
constexpr size_t SIGNED_RANK_EXACT = 200;

// The test of one loop's residuals at `loop_alpha`.
loop_shift test_loop_shift(const std::vector<double>& residuals, double loop_alpha);

// A time of a shifted loop is marked, even within its drift band, when its
// ratio over its input's common ratio is at least the minimal effect from 1
// on the side the loop moved, its ratio of the medians is on that side of
// 1 too, and `over_input`, the test of its runs against the base's times
// its input's common ratio, is significant.
bool marked_with_loop(const change_test& over_input, double median_ratio, double ratio_over_input,
                      const change_rule& rule, const loop_shift& loop);

// P(U <= u) under the hypothesis, for sets of n and m runs without ties:
// exact for n * m up to EXACT_PAIRS, else the normal approximation.
double rank_sum_cdf(size_t n, size_t m, double u);
constexpr size_t EXACT_PAIRS = 2500;
