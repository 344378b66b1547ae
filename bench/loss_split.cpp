/*
 * Chooses the stream ends where a coder's loss is sampled, then fits a line through the samples by
 * ordinary least squares.
 */
#include "bench/loss_split.h"

std::vector<size_t> loss_checkpoints(size_t intervals) {
    std::vector<size_t> ends;
    for (size_t i = 1; i <= LOSS_POINTS; ++i) {
        const size_t end = intervals * i / LOSS_POINTS;
        // Short streams round to 0 or repeat an end: 10 intervals give 0 for i up to 6 and 1 at i
        // = 7. Dropping these keeps the ends strictly ascending.
        if (end != 0 && (ends.empty() || end != ends.back())) ends.push_back(end);
    }
    return ends;
}

loss_split fit_loss(const std::vector<size_t>& ends, const std::vector<uint64_t>& payload_bytes,
                    const std::vector<double>& ideal_bits) {
    const size_t n = ends.size();
    // The three vectors run in parallel, one entry per end.
    if (n == 0) return {};
    double mean_x = 0, mean_y = 0;
    std::vector<double> loss(n);
    for (size_t i = 0; i < n; ++i) {
        loss[i] = 8.0 * static_cast<double>(payload_bytes[i]) - ideal_bits[i];
        mean_x += static_cast<double>(ends[i]) / static_cast<double>(n);
        mean_y += loss[i] / static_cast<double>(n);
    }
    double sxy = 0, sxx = 0;
    for (size_t i = 0; i < n; ++i) {
        const double dx = static_cast<double>(ends[i]) - mean_x;
        sxy += dx * (loss[i] - mean_y);
        sxx += dx * dx;
    }
    // A single end has no spread, so the slope is 0 and its whole loss counts as fixed.
    const double slope = sxx > 0 ? sxy / sxx : 0;
    return {mean_y - slope * mean_x, slope};
}
