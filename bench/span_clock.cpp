/*
 * Times a span with a steady clock and the platform's cycle counter, the counter read inside the
 * clock's readings at both ends.
 */
#include "bench/span_clock.h"

#include <chrono>

#include "PLATFORM/platform.h"

namespace {

double clock_seconds() {
    using clock = std::chrono::steady_clock;
    // Steady, so that setting the system time cannot distort a span.
    return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

}  // namespace

span_start span_begin() {
    double seconds = clock_seconds();
    return {seconds, platform_cycle_counter()};
}

void span_end(const span_start& start, span_samples& samples) {
    uint64_t cycles = platform_cycle_counter() - start.cycles;  // wraps modulo 2^64
    double seconds = clock_seconds() - start.seconds;
    samples.seconds.push_back(seconds);
    samples.cycles.push_back(static_cast<double>(cycles));
    samples.total_seconds += seconds;
}
