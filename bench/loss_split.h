// A coder's loss over the ideal, taken apart: a fixed cost (the start, the
// flush and the rounding to whole bytes) and a part that grows with the
// intervals (bounds truncated, the range narrowed by a divide). The loss is
// measured at evenly spaced ends of the interval stream, each as if the
// stream ended there, and a straight line is fitted to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct loss_split {
    double fixed_bits = 0;                 // the line's value at no interval
    double growing_bits_per_interval = 0;  // its slope
};

// The ends of the stream at which the loss is measured: LOSS_POINTS evenly
// spaced up to `intervals`, the last the whole stream; fewer for a short one.
constexpr size_t LOSS_POINTS = 64;
std::vector<size_t> loss_checkpoints(size_t intervals);

// The least-squares line through (end, 8 * bytes - ideal bits) at each end.
loss_split fit_loss(const std::vector<size_t>& ends, const std::vector<uint64_t>& payload_bytes,
                    const std::vector<double>& ideal_bits);
