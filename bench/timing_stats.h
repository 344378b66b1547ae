// Samples of a timed span and their summary: the median and the best run,
// in seconds and in time-stamp counter cycles.
#pragma once

#include <cstdint>
#include <vector>

struct span_samples {
    std::vector<double> seconds;
    std::vector<double> cycles;
    double total_seconds = 0;
};

struct span_summary {
    double median_seconds = 0;
    double best_seconds = 0;
    double median_cycles = 0;
    double best_cycles = 0;
    double mad_seconds = 0;  // median absolute deviation from median_seconds
    uint32_t runs = 0;
    // Every timed run, in the order made, for a later comparison's test.
    std::vector<double> seconds;
    std::vector<double> cycles;
};

// The median of `values`: the middle one, the mean of the two middle ones
// for an even count; 0 for none.
double median(std::vector<double> values);

// The median (mean of the two middle values for an even count), the minimum
// and the median absolute deviation; all zero for no samples.
span_summary summarize(const span_samples& samples);

// Sums the summaries of several files span by span (the total of medians,
// and of the deviations); the runs are summed run by run while every part
// has as many, and dropped where they differ (runs until a time).
void add_summary(span_summary& total, const span_summary& part);

// How far the runs scatter: the median absolute deviation as a percentage of
// the median; 0 without runs.
double spread_percent(const span_summary& s);

// A spread above this makes the median doubtful; the reports warn of it.
constexpr double SPREAD_WARNING_PERCENT = 5.0;

// MB/s (10^6 bytes a second) and cycles per byte of `bytes` bytes moved.
double megabytes_per_second(uint64_t bytes, double seconds);
double cycles_per_byte(uint64_t bytes, double cycles);
