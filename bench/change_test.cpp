#include "bench/change_test.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "bench/timing_stats.h"

namespace {

// The number of orders of n and m runs that give each U = 0 .. n * m: the
// coefficients of the Gaussian binomial [n + m over n] in q, the product of
// (1 - q^(m + k)) / (1 - q^k) for k = 1 .. n, each division exact. Kept per
// (n, m): a comparison asks for the same sizes in every cell.
const std::vector<double>& orders_by_u(size_t n, size_t m) {
    static std::map<std::pair<size_t, size_t>, std::vector<double>> known;
    auto it = known.find({n, m});
    if (it != known.end()) return it->second;
    // Before each division the product reaches degree k * (m + 1).
    std::vector<double> c(n * (m + 1) + 1, 0);
    c[0] = 1;
    size_t degree = 0;
    for (size_t k = 1; k <= n; ++k) {
        const size_t up = m + k;
        for (size_t i = degree + up; i >= up; --i) c[i] -= c[i - up];  // times (1 - q^up)
        degree += up;
        for (size_t i = k; i <= degree; ++i) c[i] += c[i - k];  // over (1 - q^k)
        degree -= k;
    }
    c.resize(n * m + 1);
    return known.emplace(std::make_pair(n, m), std::move(c)).first->second;
}

// The number of the 2^n signs of the ranks 1 .. n whose positive ranks sum
// to each s = 0 .. n (n + 1) / 2: the subsets of {1 .. n} by their sum.
const std::vector<double>& signs_by_sum(size_t n) {
    static std::map<size_t, std::vector<double>> known;
    auto it = known.find(n);
    if (it != known.end()) return it->second;
    std::vector<double> c(n * (n + 1) / 2 + 1, 0);
    c[0] = 1;
    for (size_t k = 1; k <= n; ++k) {
        for (size_t s = c.size() - 1; s >= k; --s) c[s] += c[s - k];
    }
    return known.emplace(n, std::move(c)).first->second;
}

double normal_cdf(double z) { return 0.5 * std::erfc(-z / std::sqrt(2.0)); }

// U of `now` against `base`: the pairs in which the new run is the faster,
// a tie counting half.
double u_statistic(const std::vector<double>& base, const std::vector<double>& now) {
    double u = 0;
    for (double a : now) {
        for (double b : base) u += a < b ? 1 : a == b ? 0.5 : 0;
    }
    return u;
}

}  // namespace

double rank_sum_cdf(size_t n, size_t m, double u) {
    const double pairs = static_cast<double>(n * m);
    if (u < 0) return 0;
    if (u >= pairs) return 1;
    if (n * m > EXACT_PAIRS) {
        const double sigma = std::sqrt(pairs * static_cast<double>(n + m + 1) / 12);
        return normal_cdf((std::floor(u) + 0.5 - pairs / 2) / sigma);
    }
    const std::vector<double>& c = orders_by_u(n, m);
    double below = 0, all = 0;
    for (size_t i = 0; i < c.size(); ++i) {
        all += c[i];
        if (static_cast<double>(i) <= u) below += c[i];
    }
    return below / all;
}

std::optional<change_test> test_change(const std::vector<double>& base, const std::vector<double>& now,
                                       const change_rule& rule) {
    const size_t n = now.size(), m = base.size();
    if (n < 2 || m < 2) return std::nullopt;
    // The interval's ends are the (c + 1)-th pair from either side, with c
    // the largest U whose lower tail stays within alpha / 2; without one,
    // no order of the runs is unlikely enough.
    if (rank_sum_cdf(n, m, 0) > rule.alpha / 2) return std::nullopt;
    size_t c = 0;
    while (rank_sum_cdf(n, m, static_cast<double>(c + 1)) <= rule.alpha / 2) ++c;

    change_test t;
    const double u = u_statistic(base, now);
    const double pairs = static_cast<double>(n * m);
    const double tail = std::min(rank_sum_cdf(n, m, u), rank_sum_cdf(n, m, pairs - u));
    t.p_value = std::min(1.0, 2 * tail);
    t.significant = t.p_value < rule.alpha;

    std::vector<double> logs;
    logs.reserve(n * m);
    for (double a : now) {
        for (double b : base) logs.push_back(std::log(a / b));
    }
    std::sort(logs.begin(), logs.end());
    const size_t k = logs.size();
    const double middle = k % 2 == 1 ? logs[k / 2] : (logs[k / 2 - 1] + logs[k / 2]) / 2;
    t.ratio = std::exp(middle);
    t.low = std::exp(logs[c]);
    t.high = std::exp(logs[k - 1 - c]);
    return t;
}

double drift_spread(const std::vector<double>& ratios, double common) {
    // A normal distribution's median absolute deviation is 0.6745 sigma.
    constexpr double SIGMA_PER_MAD = 1.4826;
    std::vector<double> deviations;
    for (double r : ratios) deviations.push_back(std::fabs(std::log(r / common)));
    return SIGMA_PER_MAD * median(deviations);
}

drift_band drift_band_of(double spread, double common, double input_common) {
    const double width = std::exp(DRIFT_BAND_SPREADS * spread);
    return {std::min({1.0, common, input_common}) / width, std::max({1.0, common, input_common}) * width};
}

bool marked_change(const change_test& t, double median_ratio, const change_rule& rule, const drift_band& band) {
    const bool beyond_drift = median_ratio < band.low || median_ratio > band.high;
    return t.significant && std::fabs(median_ratio - 1) * 100 >= rule.min_effect_percent && beyond_drift;
}

double signed_rank_p(const std::vector<double>& x) {
    std::vector<double> magnitudes;
    for (double v : x) {
        if (v != 0) magnitudes.push_back(std::fabs(v));
    }
    const size_t n = magnitudes.size();
    if (n == 0) return 1;
    std::sort(magnitudes.begin(), magnitudes.end());
    // The sum of the ranks of the positive values, ties at their mean rank.
    double positive = 0;
    for (double v : x) {
        if (v <= 0) continue;
        const auto [first, last] = std::equal_range(magnitudes.begin(), magnitudes.end(), v);
        positive += static_cast<double>((first - magnitudes.begin()) + (last - magnitudes.begin()) + 1) / 2;
    }
    const double all = static_cast<double>(n * (n + 1)) / 2;
    const double w = std::min(positive, all - positive);
    double tail;
    if (n > SIGNED_RANK_EXACT) {
        const double sigma = std::sqrt(all * static_cast<double>(2 * n + 1) / 6);
        tail = normal_cdf((std::floor(w) + 0.5 - all / 2) / sigma);
    } else {
        const std::vector<double>& c = signs_by_sum(n);
        double below = 0;
        for (size_t s = 0; static_cast<double>(s) <= w; ++s) below += c[s];
        tail = std::ldexp(below, -static_cast<int>(n));
    }
    return std::min(1.0, 2 * tail);
}

loop_shift test_loop_shift(const std::vector<double>& residuals, double loop_alpha) {
    loop_shift l;
    if (residuals.empty()) return l;
    l.p_value = signed_rank_p(residuals);
    l.ratio = std::exp(median(residuals));
    l.shifted = l.p_value < loop_alpha;
    return l;
}

bool marked_with_loop(const change_test& over_input, double median_ratio, double ratio_over_input,
                      const change_rule& rule, const loop_shift& loop) {
    const bool slower = loop.ratio > 1;
    const bool that_way = (ratio_over_input > 1) == slower && (median_ratio > 1) == slower && median_ratio != 1;
    return loop.shifted && over_input.significant && that_way &&
           std::fabs(ratio_over_input - 1) * 100 >= rule.min_effect_percent;
}
