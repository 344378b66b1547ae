// Timing one span: the wall clock and the cycle counter read at its start
// and its end, into the samples that bench/timing_stats.h sums up.
#pragma once

#include <cstdint>

#include "bench/timing_stats.h"

// One reading of the wall clock and the cycle counter.
struct span_start {
    double seconds;
    uint64_t cycles;
};

span_start span_begin();
// Adds the span since `start` to `samples`; the counter is read before the
// clock so that the cycle span lies inside the time span.
void span_end(const span_start& start, span_samples& samples);
