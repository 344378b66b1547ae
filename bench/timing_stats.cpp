/*
 * Reduces the samples of a span to medians, minima and a deviation, and adds such summaries up
 * over files. summarize rests on median and least, which give 0 for an empty list; add_summary
 * folds one part at a time into a total that must start out default-made. The rates at the end
 * return 0 where the divisor is 0.
 */
#include "bench/timing_stats.h"

#include <algorithm>
#include <cmath>

// Takes a copy because sorting would otherwise lose the order in which the caller's runs were
// made.
double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

namespace {

double least(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

}  // namespace

span_summary summarize(const span_samples& samples) {
    span_summary s;
    s.median_seconds = median(samples.seconds);
    s.best_seconds = least(samples.seconds);
    s.median_cycles = median(samples.cycles);
    s.best_cycles = least(samples.cycles);
    std::vector<double> deviations;
    for (double v : samples.seconds) deviations.push_back(std::fabs(v - s.median_seconds));
    s.mad_seconds = median(deviations);
    s.runs = static_cast<uint32_t>(samples.seconds.size());
    s.seconds = samples.seconds;
    s.cycles = samples.cycles;
    return s;
}

void add_summary(span_summary& total, const span_summary& part) {
    // No runs yet means this is the first part: its lists are copied, since an empty total would
    // otherwise count as a mismatch and drop them.
    if (total.runs == 0) {
        total.seconds = part.seconds;
        total.cycles = part.cycles;
    } else if (total.seconds.size() == part.seconds.size()) {
        for (size_t i = 0; i < part.seconds.size(); ++i) {
            // Cycles are indexed by the count of seconds, so both lists must be equally long in
            // either summary.
            total.seconds[i] += part.seconds[i];
            total.cycles[i] += part.cycles[i];
        }
    } else {
        total.seconds.clear();
        total.cycles.clear();
    }
    total.median_seconds += part.median_seconds;
    total.best_seconds += part.best_seconds;
    total.median_cycles += part.median_cycles;
    total.best_cycles += part.best_cycles;
    total.mad_seconds += part.mad_seconds;
    total.runs += part.runs;
}

double spread_percent(const span_summary& s) {
    return s.median_seconds > 0 ? s.mad_seconds / s.median_seconds * 100 : 0;
}

double megabytes_per_second(uint64_t bytes, double seconds) {
    return seconds > 0 ? static_cast<double>(bytes) / seconds / 1e6 : 0;
}

double cycles_per_byte(uint64_t bytes, double cycles) {
    return bytes > 0 ? cycles / static_cast<double>(bytes) : 0;
}
