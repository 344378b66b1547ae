#include "driver/timing.h"

#include <cstdio>

#include "PLATFORM/platform.h"
#include "output/output_file.h"

namespace {

constexpr double SECONDS_PER_TICK = 0.001;  // the clock counts milliseconds

uint64_t cycle_count = 0;  // start reading, then elapsed cycles
unsigned char cycle_bytes[8];  // what "rkgraph.tim" receives, kept until it is in place
double clock_value = 0;    // start reading, then elapsed ticks

}  // namespace

void timer_start(timing mode) {
    if (mode == timing::none) return;
    clock_value = static_cast<double>(platform_clock_ms());
    cycle_count = platform_cycle_counter();
}

// The counter is read first and the clock last, so the cycle span lies inside
// the clock span. The subtraction wraps modulo 2^64.
void timer_stop(timing mode) {
    if (mode == timing::none) return;
    cycle_count = platform_cycle_counter() - cycle_count;
    clock_value = static_cast<double>(platform_clock_ms()) - clock_value;
}

bool timer_report(timing mode, output_file& cycles_file) {
    if (mode == timing::none) return true;
    std::printf("dTSC=%08X%08X; ", static_cast<unsigned>(cycle_count >> 32),
                static_cast<unsigned>(cycle_count & 0xFFFFFFFF));
    std::printf("Time=%.3lf seconds", clock_value * SECONDS_PER_TICK);
    if (mode != timing::shown_and_stored) return true;
    for (int i = 0; i < 8; ++i) cycle_bytes[i] = static_cast<unsigned char>(cycle_count >> (8 * i));
    return cycles_file.create(CYCLES_FILE) && cycles_file.prepare(cycle_bytes, sizeof cycle_bytes);
}
